#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agent/output.hpp"
#include "agent/process.hpp"

namespace nerio::agent {

// Linux: "${XDG_STATE_HOME:-$HOME/.local/state}/{app_id}"; macOS: "{home}/Library/Logs/{app_id}".
// Absent when no home folder is known.
std::optional<std::filesystem::path> log_folder(std::string_view app_id);
// The Linux rule with the environment passed in (nullptr when a variable is unset).
std::optional<std::filesystem::path> xdg_log_folder(const char* xdg_state_home, const char* home,
                                                    std::string_view app_id);

// Creates the folder, moves an earlier "agent.log" to "agent.log.1" and announces
// "[agent] logging to {log_path}". Absent when there is no folder or it cannot be created.
std::optional<std::filesystem::path> setup_log(const std::optional<std::filesystem::path>& folder,
                                               const LineSink& sink = {});

// The start of one launch in the log: its length before the banner, and the agent's standard output
// and standard error (both invalid when the agent is to inherit the shell's streams).
struct LogWiring {
  std::uint64_t length_before = 0;
  UniqueFd out;
  UniqueFd err;
};

// "\n===== Nerio agent starting on port {port} (unix time {seconds}) =====\n"
std::string log_banner(std::uint16_t port, std::int64_t unix_seconds);

LogWiring prepare_log(const std::filesystem::path& log_path, std::uint16_t port);

// The first fatal message the launch wrote, searched in the last 64 KiB of the log but never before
// `length_before`.
std::optional<std::string> read_fatal_message(const std::filesystem::path& log_path, std::uint64_t length_before);

}  // namespace nerio::agent
