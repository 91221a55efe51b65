#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nerio::agent {

// Directory of the shell's sources at build time; the developer copy of the agent lies relative to it.
std::filesystem::path build_source_directory();

// Linux: "{directory of the executable}/../lib/nerio", absent when the executable's path is unknown.
std::optional<std::filesystem::path> resource_directory();

// "{resources}/agent/runtime/bin/java", else "{JAVA_HOME}/bin/java", else the bare name "java".
std::filesystem::path resolve_java_path(const std::optional<std::filesystem::path>& resource_dir);
// The same with JAVA_HOME passed in (nullptr when unset).
std::filesystem::path resolve_java_path(const std::optional<std::filesystem::path>& resource_dir,
                                        const char* java_home);

// The installed "{resources}/agent/nerio-agent.jar" if it exists, else the canonical developer copy
// "{source dir}/../../backend/agent/build/libs/nerio-agent.jar" if it exists, else absent.
std::optional<std::filesystem::path> resolve_jar_path(const std::optional<std::filesystem::path>& resource_dir,
                                                      const std::filesystem::path& source_dir);

// The agent trusts only the embedded console's origin; this variable names further exact origins it should trust.
inline constexpr const char* kAllowedOriginsVariable = "NERIO_AGENT_ALLOWED_ORIGINS";

// One launch of the agent: program, arguments and the variables added to the shell's environment.
struct AgentCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program itself
  std::vector<std::pair<std::string, std::string>> added_environment;
};

AgentCommand agent_command(const std::filesystem::path& java_path, const std::filesystem::path& jar_path,
                           std::uint16_t port, long parent_pid);

}  // namespace nerio::agent
