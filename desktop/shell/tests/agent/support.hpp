#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "agent/output.hpp"
#include "agent/supervisor.hpp"

namespace nerio::agent {

// Readable failure messages for the status record.
void PrintTo(AgentState state, std::ostream* out);
void PrintTo(const AgentStatus& status, std::ostream* out);

}  // namespace nerio::agent

namespace nerio::agent::testing {

using namespace std::chrono_literals;

// Generous bound for waits on things that normally happen within milliseconds.
inline constexpr std::chrono::milliseconds kPatience{20'000};

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct Line {
  Stream stream;
  std::string text;
};

// Collects the supervisor's "[agent] …" lines from every thread. The sink shares the recorder's
// state, so a superseded thread that writes after the test has ended does no harm.
class LineRecorder {
 public:
  LineSink sink();
  std::vector<Line> lines() const;
  // Texts only, in order, of the lines that begin with `prefix`.
  std::vector<std::string> texts(const std::string& prefix = "[agent] ") const;
  std::size_t count(const std::string& prefix) const;
  // Waits until `count(prefix) >= n`; false when kPatience runs out.
  bool wait_for(const std::string& prefix, std::size_t n = 1) const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Line> lines;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

// A port that was free a moment ago.
std::uint16_t free_port();

// Holds a listening socket on a port for as long as it lives.
class PortHolder {
 public:
  explicit PortHolder(std::uint16_t port);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

 private:
  int fd_;
};

std::string read_file(const std::filesystem::path& path);

std::filesystem::path fake_agent();
std::filesystem::path write_plan(const std::filesystem::path& dir, const std::vector<std::string>& launches);
// One map per launch of the plan, keys as the fake agent records them.
std::vector<std::map<std::string, std::string>> launches_of(const std::filesystem::path& plan);

bool process_gone(pid_t pid);
// The pid in "[agent] started (pid {pid}) on port {port}".
pid_t started_pid(const std::string& line);
std::uint16_t started_port(const std::string& line);

// Short timings for the suite; the shipped values are the defaults of SupervisorOptions.
SupervisorOptions fast_options(LineRecorder& recorder, std::uint16_t preferred_port);

}  // namespace nerio::agent::testing
