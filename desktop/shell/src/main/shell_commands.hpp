#pragma once

#include "main/command_table.hpp"

namespace nerio::shell {

// The shell's own commands: agent_status and restart_agent answer the supervisor's status record and need the
// supervisor handle registered as managed state; cancel_download stops a running download and needs the
// window's running downloads (a std::shared_ptr<RunningDownloads>) registered.
CommandTable shell_commands();

}  // namespace nerio::shell
