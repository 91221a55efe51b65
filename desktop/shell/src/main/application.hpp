#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "main/window_shell.hpp"

namespace nerio::shell {

struct LaunchOptions {
  ShellOptions shell;
  bool help = false;
  std::vector<std::string> ignored;  // arguments the shell does not know
};

LaunchOptions parse_arguments(const std::vector<std::string_view>& arguments);
std::string usage();

// The setup step: resolve the agent's paths, set up its log, create the supervisor, start generation 0
// and register the handle. `source_dir` is where the developer copy of the agent is looked for.
void setup_agent(WindowShell& shell, const std::filesystem::path& source_dir, bool dev_server = false);

// The entry point's sequence: configuration, command table, setup step, build, event loop with the exit
// handler. Answers the process's exit status.
int run_application(const LaunchOptions& options, const assets::AssetTable& assets,
                    const std::filesystem::path& source_dir);

}  // namespace nerio::shell
