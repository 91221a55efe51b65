#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/output.hpp"
#include "agent/process.hpp"
#include "agent/status.hpp"

namespace nerio::agent {

// The supervisor's timing and port. The defaults are the shipped values; tests shorten them.
struct SupervisorOptions {
  std::uint16_t preferred_port = 8090;
  std::chrono::milliseconds poll_step{250};
  // Between readiness probes while the agent starts: a refused local connect costs next to nothing, and each
  // step is time the window waits for the agent.
  std::chrono::milliseconds readiness_step{20};
  std::chrono::milliseconds readiness_limit{120'000};
  std::chrono::milliseconds stable_run{60'000};
  std::chrono::milliseconds waiting_spell_limit{15'000};
  // Length of one second of a back-off delay or of the wait while another agent holds the state directory. The lines still name
  // whole seconds ("restarting in 2s"), so a shortened second keeps every text intact.
  std::chrono::milliseconds second{1000};
  // Receives the "[agent] …" lines; standard output and standard error when empty.
  LineSink sink;
  // Called on a supervisor thread, with no lock held, after the status that snapshot() answers has changed on its
  // own (port chosen, ready, restarting, failed); not for stop() and restart(), whose callers know already.
  std::function<void()> on_change;
  // Added to every launch's environment after the contract's own variables (e.g. a trusted development origin).
  std::vector<std::pair<std::string, std::string>> extra_environment;
};

// Keeps one agent process running: picks the port, launches, watches readiness and exits, restarts
// under a bounded policy and publishes the outcome. All shared state sits behind one mutex; the
// generation counter is the only cancellation signal for the detached supervisor threads.
class AgentSupervisor : public std::enable_shared_from_this<AgentSupervisor> {
  struct Passkey {};

 public:
  static std::shared_ptr<AgentSupervisor> create(std::filesystem::path java_path,
                                                 std::optional<std::filesystem::path> jar_path,
                                                 std::optional<std::filesystem::path> log_path,
                                                 SupervisorOptions options = {});

  AgentSupervisor(Passkey, std::filesystem::path java_path, std::optional<std::filesystem::path> jar_path,
                  std::optional<std::filesystem::path> log_path, SupervisorOptions options);
  AgentSupervisor(const AgentSupervisor&) = delete;
  AgentSupervisor& operator=(const AgentSupervisor&) = delete;

  // Starts a detached thread that supervises the agent for this generation. Ends the process when no
  // thread can be created.
  void spawn_supervisor(std::uint64_t generation);
  // Application exit: supersedes every thread, state "stopped", kills and reaps a running agent.
  void stop();
  // The console's "Restart agent": supersedes, kills and reaps, resets the count, starts a new thread.
  void restart();
  AgentStatus snapshot() const;

 private:
  struct Shared {
    std::optional<std::string> last_error;
    std::optional<ChildProcess> child;
    std::uint64_t generation = 0;
    std::optional<std::uint16_t> port;
    std::uint32_t restarts = 0;
    AgentState state = AgentState::starting;
  };

  struct Launch;
  struct AgentExit;

  void supervise(std::uint64_t generation);
  void run_launches(std::uint64_t generation);
  // Port, log, start; absent when the thread is to end.
  std::optional<Launch> launch_agent(std::uint64_t generation);
  // Readiness and exit of the launched agent; absent when the thread is to end.
  std::optional<AgentExit> watch_agent(std::uint64_t generation, const Launch& launch);
  void kill_child();  // lock held
  void report_failure(std::uint64_t generation, const std::string& message);
  bool sleep_unless_superseded(std::uint64_t generation, std::uint32_t seconds);
  bool is_current(std::uint64_t generation) const;
  void emit(Stream stream, std::string_view line) const;
  void changed() const;

  const std::filesystem::path java_path_;
  const std::optional<std::filesystem::path> jar_path_;
  const std::optional<std::filesystem::path> log_path_;
  const SupervisorOptions options_;

  mutable std::mutex mutex_;
  Shared shared_;
};

// The value the window shell keeps as managed state. Move-only; destroying it stops the supervisor
// (killing and reaping a running agent) before the reference is released.
class SupervisorHandle {
 public:
  explicit SupervisorHandle(std::shared_ptr<AgentSupervisor> supervisor) noexcept;
  SupervisorHandle(SupervisorHandle&& other) noexcept = default;
  SupervisorHandle& operator=(SupervisorHandle&& other) noexcept;
  SupervisorHandle(const SupervisorHandle&) = delete;
  SupervisorHandle& operator=(const SupervisorHandle&) = delete;
  ~SupervisorHandle();

  AgentSupervisor& operator*() const noexcept { return *supervisor_; }
  AgentSupervisor* operator->() const noexcept { return supervisor_.get(); }
  const std::shared_ptr<AgentSupervisor>& get() const noexcept { return supervisor_; }

 private:
  void release() noexcept;

  std::shared_ptr<AgentSupervisor> supervisor_;
};

}  // namespace nerio::agent
