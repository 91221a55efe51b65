#pragma once

#include <string_view>

namespace nerio::shell {

// The steps of a launch (window mapped, console first paint, agent ready, list drawn, …) as debug lines on
// standard output: "[launch] 412 ms: window mapped", counted from the exec of the process. Off unless the
// GLib debug switch names the shell: G_MESSAGES_DEBUG=nerio (or "all"). Each step is written once; safe from
// any thread.
bool launch_log_enabled();
void note_launch_step(std::string_view step);

// Whether a G_MESSAGES_DEBUG value turns the launch log on: a list of domains separated by spaces or commas
// that names "nerio" or "all".
bool debug_switch_names_shell(std::string_view value);

}  // namespace nerio::shell
