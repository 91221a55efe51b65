/*
 * Generates the page side of the bridge, the script that fires a named window event, and the
 * parser for the messages invoke posts. The origin helpers decide which addresses count as the
 * console.
 */
#include "main/bridge.hpp"

#include <nlohmann/json.hpp>

namespace nerio::shell {

std::string bridge_script() {
  // The channel is taken once, before any page script runs; the marker cannot be replaced afterwards.
  std::string script = R"JS((() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (!channel || Object.prototype.hasOwnProperty.call(window, '@MARKER@')) return;
  const invoke = (command, args = {}) =>
    new Promise((resolve) => resolve(channel.postMessage(JSON.stringify({ command: String(command), args: args ?? {} }))))
      .then((reply) => JSON.parse(reply));
  Object.defineProperty(window, '@MARKER@', { value: Object.freeze({ invoke }), enumerable: false });
})();
)JS";
  // A token may occur more than once (the marker does twice). The search resumes after the
  // inserted value, so a value that contains its own token is never rewritten again.
  auto replace = [&script](std::string_view token, std::string_view value) {
    for (auto at = script.find(token); at != std::string::npos; at = script.find(token, at + value.size()))
      script.replace(at, token.size(), value);
  };
  replace("@HANDLER@", kMessageHandler);
  replace("@MARKER@", kMarkerObject);
  return script;
}

std::string page_event_script(std::string_view event) {
  // JSON encoding turns the name into a quoted string literal: nerio-agent-status gives
  // window.dispatchEvent(new Event("nerio-agent-status"));.
  return "window.dispatchEvent(new Event(" + nlohmann::json(std::string(event)).dump() + "));";
}

std::optional<BridgeCall> parse_call(std::string_view message) {
  // Parsing without exceptions returns a discarded value for bad text, which then fails the object
  // test.
  const auto json = nlohmann::json::parse(message, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto command = json.find("command");
  if (command == json.end() || !command->is_string()) return std::nullopt;
  const auto args = json.find("args");
  // A missing args becomes {}, but {"command":"x","args":[]} is rejected.
  if (args != json.end() && !args->is_object()) return std::nullopt;
  return BridgeCall{command->get<std::string>(), args != json.end() ? *args : nlohmann::json::object()};
}

std::string app_origin(std::string_view scheme, std::string_view host) {
  return std::string(scheme) + "://" + std::string(host);
}

std::string origin_of(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto path = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, path));
}

bool is_app_uri(std::string_view uri, std::string_view origin) noexcept {
  if (origin.empty() || !uri.starts_with(origin)) return false;
  if (uri.size() == origin.size()) return true;
  const char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace nerio::shell
