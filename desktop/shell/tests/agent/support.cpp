/*
 * Test helpers for the agent supervisor suite: gtest printers for agent state and status, a
 * temporary directory that deletes itself, a thread-safe recorder of sink lines that tests can
 * wait on, a polling wait, loopback port helpers, and readers for the fake agent's plan and launch
 * record. LineRecorder's sink and its readers share one heap State through a shared_ptr, so a sink
 * copy keeps that state alive even after the recorder is gone. fast_options wires a recorder's
 * sink into SupervisorOptions. launches_of reads a file whose name is the plan path returned by
 * write_plan with ".launches" appended.
 */
#include "support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace nerio::agent {

// gtest finds PrintTo through argument-dependent lookup, so these overloads must sit in the same
// namespace as the types they print.
void PrintTo(AgentState state, std::ostream* out) { *out << state_name(state); }

void PrintTo(const AgentStatus& status, std::ostream* out) { *out << to_json(status).dump(); }

}  // namespace nerio::agent

namespace nerio::agent::testing {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable buffer; the
  // directory it creates is private to the owner.
  std::string pattern = (std::filesystem::temp_directory_path() / "nerio-agent-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // Gives the owner full rights on the top directory again before deleting, in case a test took
  // them away; the error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

LineSink LineRecorder::sink() {
  // The lambda captures the shared_ptr by value, so lines written after the recorder is destroyed
  // still land in live state.
  return [state = state_](Stream stream, std::string_view line) {
    {
      std::lock_guard lock(state->mutex);
      state->lines.push_back({stream, std::string(line)});
    }
    // Notifying after the lock is released spares woken waiters an immediate block on the mutex.
    state->changed.notify_all();
  };
}

std::vector<Line> LineRecorder::lines() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy taken under the lock, so callers can iterate without holding it.
  return state_->lines;
}

std::vector<std::string> LineRecorder::texts(const std::string& prefix) const {
  std::vector<std::string> result;
  for (const auto& line : lines()) {
    if (line.text.starts_with(prefix)) result.push_back(line.text);
  }
  return result;
}

std::size_t LineRecorder::count(const std::string& prefix) const { return texts(prefix).size(); }

bool LineRecorder::wait_for(const std::string& prefix, std::size_t n) const {
  std::unique_lock lock(state_->mutex);
  // The predicate runs under the lock on every wakeup and counts lines recorded before the call
  // too; the result is the predicate's final value, so true means at least n matching lines
  // arrived within kPatience.
  return state_->changed.wait_for(lock, kPatience, [&] {
    std::size_t found = 0;
    for (const auto& line : state_->lines) found += line.text.starts_with(prefix) ? 1 : 0;
    return found >= n;
  });
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked again after each 5 ms sleep, so one that turns true during the last
  // sleep still counts; with a zero limit it is checked once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::uint16_t free_port() {
  // Binding to port 0 lets the kernel pick a free port, which getsockname reads back; closing the
  // socket releases it again.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

PortHolder::PortHolder(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_in address = loopback(port);
  // Bind plus listen with a backlog of 4 keeps the port occupied for the holder's lifetime;
  // failure closes the socket and throws.
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0) {
    ::close(fd_);
    throw std::runtime_error("cannot hold port " + std::to_string(port));
  }
}

PortHolder::~PortHolder() { ::close(fd_); }

std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path fake_agent() { return NERIO_FAKE_AGENT; }

std::filesystem::path write_plan(const std::filesystem::path& dir, const std::vector<std::string>& launches) {
  const auto plan = dir / "nerio-agent.jar";
  std::ofstream out(plan);
  // One line per launch entry; an empty list gives an empty file.
  for (const auto& launch : launches) out << launch << "\n";
  return plan;
}

std::vector<std::map<std::string, std::string>> launches_of(const std::filesystem::path& plan) {
  std::vector<std::map<std::string, std::string>> result;
  // A missing launch record gives an empty result; each line is one launch made of tab-separated
  // key=value parts.
  std::ifstream in(plan.string() + ".launches");
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, std::string> fields;
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, '\t');) {
      const auto equals = part.find('=');
      // Example: "pid=12\tport=8090" gives {pid: "12", port: "8090"}. For a part with no '=', find
      // returns npos, so the key is the whole part and npos + 1 wraps to 0, which makes the value
      // the whole part as well; a repeated key keeps its last value.
      fields[part.substr(0, equals)] = part.substr(equals + 1);
    }
    result.push_back(std::move(fields));
  }
  return result;
}

// Signal 0 only tests whether the process exists; any error other than ESRCH, such as EPERM,
// counts as still present.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

pid_t started_pid(const std::string& line) {
  // Example: "[agent] started (pid 4321) on port 8090" gives at pointing to "(pid ", and +5 skips
  // it, so stol parses 4321 and stops at ')'. The result is -1 when the text is absent, and stol
  // throws when no digits follow.
  const auto at = line.find("(pid ");
  return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(line.substr(at + 5)));
}

std::uint16_t started_port(const std::string& line) {
  // rfind takes the last "on port " and +8 skips it, so the example line gives 8090; the result is
  // 0 when the text is absent.
  const auto at = line.rfind("on port ");
  return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoul(line.substr(at + 8)));
}

SupervisorOptions fast_options(LineRecorder& recorder, std::uint16_t preferred_port) {
  SupervisorOptions options;
  options.preferred_port = preferred_port;
  options.poll_step = 20ms;
  options.readiness_limit = 10s;
  options.stable_run = 60s;
  options.waiting_spell_limit = 15s;
  options.second = 40ms;
  // The options keep their own copy of the sink, so the supervisor's lines reach this recorder's
  // shared state.
  options.sink = recorder.sink();
  return options;
}

}  // namespace nerio::agent::testing
