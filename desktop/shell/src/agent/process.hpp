#pragma once

#include <sys/types.h>

#include <optional>

namespace nerio::agent {

struct AgentCommand;

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept;
  void reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

// A launched agent: its pid, its wait status once known, and the shell's end of its stdin pipe.
// Releasing a handle only closes that pipe; killing and reaping are explicit (`kill_and_reap`).
class ChildProcess {
 public:
  ChildProcess(pid_t pid, UniqueFd stdin_writer) noexcept : pid_(pid), stdin_(std::move(stdin_writer)) {}
  ChildProcess(ChildProcess&&) noexcept = default;
  ChildProcess& operator=(ChildProcess&&) noexcept = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const noexcept { return pid_; }
  // The raw wait status once the process has been reaped.
  const std::optional<int>& wait_status() const noexcept { return status_; }

  enum class Poll { running, ended, gone };
  // Non-blocking: `ended` once the wait status is known, `gone` when the system cannot tell.
  Poll poll() noexcept;
  // SIGKILL unless already reaped, close stdin, then wait until the process has ended. Errors ignored.
  void kill_and_reap() noexcept;

 private:
  pid_t pid_;
  std::optional<int> status_;
  UniqueFd stdin_;
};

struct SpawnOutcome {
  std::optional<ChildProcess> child;
  int error = 0;  // errno of the failed start
};

// Starts the command with a new stdin pipe and the given stdout/stderr (inherited when invalid). The
// program is looked up along PATH when it has no slash. Every descriptor the shell keeps is close-on-exec.
SpawnOutcome spawn_agent(const AgentCommand& command, const UniqueFd& out, const UniqueFd& err);

}  // namespace nerio::agent
