#include "main/shell_commands.hpp"

#include <string>

#include "agent/status.hpp"
#include "agent/supervisor.hpp"

namespace nerio::shell {
namespace {

using agent::SupervisorHandle;

// The handlers cannot fail; only a missing registration is rejected, before the handler runs.
template <class Handler>
CommandHandler with_supervisor(std::string name, Handler handler) {
  return [name = std::move(name), handler](ManagedState& state) {
    auto* supervisor = state.try_get<SupervisorHandle>();
    if (supervisor == nullptr)
      return CommandReply::error("state not managed for field `supervisor` on command `" + name + "`");
    return CommandReply::value(agent::to_json(handler(**supervisor)).dump());
  };
}

}  // namespace

CommandTable shell_commands() {
  CommandTable table;
  table.add("agent_status", with_supervisor("agent_status", [](agent::AgentSupervisor& s) { return s.snapshot(); }));
  table.add("restart_agent", with_supervisor("restart_agent", [](agent::AgentSupervisor& s) {
              s.restart();
              return s.snapshot();
            }));
  return table;
}

}  // namespace nerio::shell
