#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nerio::agent {

enum class AgentState { starting, ready, restarting, failed, stopped };

// The name the console sees: "starting", "ready", "restarting", "failed", "stopped".
std::string_view state_name(AgentState state) noexcept;

// What both shell commands answer. Every text here is valid UTF-8, so serialising never throws.
struct AgentStatus {
  AgentState state = AgentState::starting;
  std::optional<std::string> origin;    // "http://127.0.0.1:{port}"
  std::optional<std::string> error;     // the failure text, or the agent's own message while restarting
  std::optional<std::string> log_path;  // display form of the agent log file
  std::uint32_t restarts = 0;

  bool operator==(const AgentStatus&) const = default;
};

// "http://127.0.0.1:{port}"
std::string origin_for_port(std::uint16_t port);

// Keys in the order state, origin, error, logPath, restarts; absent values are null.
nlohmann::ordered_json to_json(const AgentStatus& status);

}  // namespace nerio::agent
