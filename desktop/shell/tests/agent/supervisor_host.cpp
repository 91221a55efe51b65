// A minimal shell for tests that need the supervisor in a process of its own:
//   supervisor_host JAVA JAR LOG_FOLDER PREFERRED_PORT
// It writes its lines to its real standard output and error and runs until it is killed.
#include <unistd.h>

#include <string>

#include "agent/log_file.hpp"
#include "agent/supervisor.hpp"

int main(int argc, char** argv) {
  using namespace nerio::agent;
  if (argc != 5) return 2;
  const auto log_path = setup_log(std::filesystem::path(argv[3]));
  SupervisorOptions options;
  options.preferred_port = static_cast<std::uint16_t>(std::stoi(argv[4]));
  SupervisorHandle supervisor(AgentSupervisor::create(argv[1], std::filesystem::path(argv[2]), log_path, options));
  supervisor->spawn_supervisor(0);
  for (;;) ::pause();
}
