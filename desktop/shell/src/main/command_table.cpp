/*
 * Maps command names to handlers and runs one on request. The transparent comparator lets a
 * string_view name be looked up without building a string.
 */
#include "main/command_table.hpp"

#include <utility>

namespace nerio::shell {

void CommandTable::add(std::string name, CommandHandler handler) {
  // A second add under the same name replaces the first.
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

CommandReply CommandTable::invoke(std::string_view name, ManagedState& state, const nlohmann::json& args) const {
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) return CommandReply::error("command " + std::string(name) + " not found");
  return it->second(state, args);
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : handlers_) names.push_back(name);
  return names;
}

}  // namespace nerio::shell
