/*
 * Turns the command line into launch options, produces the usage text, and wires the agent
 * supervisor into the window shell before running its event loop. run_application builds the shell
 * from the fixed configuration and gives it a setup step that calls setup_agent. setup_agent
 * resolves the agent's paths, creates a supervisor whose sink also records launch steps, starts
 * generation 0 and hands the handle to the shell's managed state. The exit handler passed to run
 * looks that handle up and stops the supervisor, so a running agent is killed and reaped when the
 * loop ends.
 */
#include "main/application.hpp"

#include <iostream>
#include <utility>

#include "agent/launch.hpp"
#include "agent/log_file.hpp"
#include "agent/supervisor.hpp"
#include "main/app_config.hpp"
#include "main/bridge.hpp"
#include "main/launch_log.hpp"
#include "main/shell_commands.hpp"

namespace nerio::shell {

// Arguments are matched exactly and in any order. A repeated flag just sets the same field again,
// and anything unknown, such as "--dev=1", is kept in ignored rather than rejected.
LaunchOptions parse_arguments(const std::vector<std::string_view>& arguments) {
  LaunchOptions options;
  for (const auto argument : arguments) {
    if (argument == "--automation") {
      options.shell.automation = true;
    } else if (argument == "--dev") {
      options.shell.dev_server = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else {
      options.ignored.emplace_back(argument);
    }
  }
  return options;
}

// Built at run time because it splices the configured description and the development server URL
// into the text.
std::string usage() {
  const auto& config = kAppConfig;
  return std::string(config.identity.description) + "\n\n" +
         "usage: nerio [--dev] [--automation]\n"
         "  --dev         load the console from the development server at " +
         std::string(config.dev_server_url) +
         " (run `npm start` in desktop/) instead of the files built into the executable\n"
         "  --automation  let WebKitWebDriver drive the window (for end-to-end tests); no start page is loaded\n";
}

void setup_agent(WindowShell& shell, const std::filesystem::path& source_dir, bool dev_server) {
  const auto resources = shell.resource_directory();
  auto java_path = agent::resolve_java_path(resources);
  auto jar_path = agent::resolve_jar_path(resources, source_dir);
  auto log_path = agent::setup_log(shell.log_directory());
  agent::SupervisorOptions options;
  // Besides writing each line, the sink marks two launch milestones by matching fixed prefixes of
  // the supervisor's own lines; if those texts change, the notes stop without any error.
  options.sink = [](agent::Stream stream, std::string_view line) {
    agent::write_line(stream, line);
    if (line.starts_with("[agent] started ")) note_launch_step("agent process started");
    if (line.starts_with("[agent] ready on ")) note_launch_step("agent ready (supervisor)");
  };
  // The console hears of each change at once rather than at its next check; ready is the one a launch waits for.
  options.on_change = shell.page_event(kAgentStatusEvent);
  // The agent trusts only the embedded console's origin unless told otherwise; the development server is another.
  if (dev_server) options.extra_environment.emplace_back(agent::kAllowedOriginsVariable, origin_of(kAppConfig.dev_server_url));
  auto supervisor = agent::AgentSupervisor::create(std::move(java_path), std::move(jar_path), std::move(log_path),
                                                   std::move(options));
  // Generation 0 equals the generation the shared state starts with.
  supervisor->spawn_supervisor(0);
  // A second registration is refused: the new handle is destroyed, which stops what it launched.
  shell.state().manage(agent::SupervisorHandle(std::move(supervisor)));
}

int run_application(const LaunchOptions& options, const assets::AssetTable& assets,
                    const std::filesystem::path& source_dir) {
  ShellDefinition definition;
  definition.config = &kAppConfig;
  definition.assets = assets;
  definition.commands = shell_commands();
  const bool dev_server = options.shell.dev_server;
  // source_dir and the flag are captured by value, so the step does not depend on the caller's
  // locals.
  definition.setup = [source_dir, dev_server](WindowShell& shell) { setup_agent(shell, source_dir, dev_server); };
  definition.options = options.shell;

  std::unique_ptr<WindowShell> shell;
  // A build failure becomes exit status 1, with its reason on standard error, instead of escaping
  // to the caller.
  try {
    shell = WindowShell::build(std::move(definition));
  } catch (const std::exception& error) {
    std::cerr << "error while building the Nerio desktop app: " << error.what() << std::endl;
    return 1;
  }
  return shell->run([](WindowShell& s) {
    // try_get allows for a shell where no handle was registered; stop() is then skipped.
    if (auto* handle = s.state().try_get<agent::SupervisorHandle>()) (*handle)->stop();
  });
}

}  // namespace nerio::shell
