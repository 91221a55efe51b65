/*
 * Forwards the agent library's recorded build source directory unchanged.
 */
#include "main/developer_source.hpp"

#include "agent/launch.hpp"

namespace nerio::shell {

std::filesystem::path developer_source_directory() { return agent::build_source_directory(); }

}  // namespace nerio::shell
