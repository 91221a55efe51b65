#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nerio::shell {

// The page reaches the shell only through the global marker object the shell injects at document start:
//
//   window.__NERIO__.invoke(command, args) → Promise of the command's JSON answer
//
// It posts {"command": …, "args": …} as JSON text to the reply-capable message handler below.
inline constexpr std::string_view kMarkerObject = "__NERIO__";
inline constexpr std::string_view kMessageHandler = "nerio";

// The user script that defines the marker object.
std::string bridge_script();

// The DOM event the shell dispatches on the page's window when its agent's status changed (port chosen, ready,
// restarting, failed): the console asks agent_status at once instead of at its next check.
inline constexpr std::string_view kAgentStatusEvent = "nerio-agent-status";

// The script that dispatches a plain event of that name on the page's window. The name is one of the shell's
// own constants, never outside input.
std::string page_event_script(std::string_view event);

struct BridgeCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();  // always an object
};

// The call in a message from the page, or nothing when the message is not one (or its args are no object).
std::optional<BridgeCall> parse_call(std::string_view message);

// "{scheme}://{host}" of the console the window shows: the embedded files or the development server.
std::string app_origin(std::string_view scheme, std::string_view host);
std::string origin_of(std::string_view url);

// True when the address belongs to that origin exactly (no other host, port or user part).
bool is_app_uri(std::string_view uri, std::string_view origin) noexcept;

}  // namespace nerio::shell
