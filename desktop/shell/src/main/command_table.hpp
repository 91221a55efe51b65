#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/managed_state.hpp"

namespace nerio::shell {

// A command's answer: the JSON text that resolves the page's promise, or the message that rejects it.
struct CommandReply {
  bool ok = false;
  std::string body;

  static CommandReply value(std::string json) { return {true, std::move(json)}; }
  static CommandReply error(std::string message) { return {false, std::move(message)}; }
};

// Gets the call's args (a JSON object, empty when the page sent none).
using CommandHandler = std::function<CommandReply(ManagedState&, const nlohmann::json& args)>;

// The commands the page may invoke over the bridge, by name.
class CommandTable {
 public:
  void add(std::string name, CommandHandler handler);
  // Runs the handler synchronously; an unknown name is rejected.
  CommandReply invoke(std::string_view name, ManagedState& state,
                      const nlohmann::json& args = nlohmann::json::object()) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace nerio::shell
