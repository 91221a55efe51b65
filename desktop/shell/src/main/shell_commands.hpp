#pragma once

#include "main/command_table.hpp"

namespace nerio::shell {

// The shell's own commands, exactly agent_status and restart_agent. Both answer the supervisor's status
// record and need the supervisor handle registered as managed state.
CommandTable shell_commands();

}  // namespace nerio::shell
