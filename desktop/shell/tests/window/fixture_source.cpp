#include "main/developer_source.hpp"

namespace nerio::shell {

// No developer copy of the agent lies two levels above this folder.
std::filesystem::path developer_source_directory() { return NERIO_FIXTURE_SOURCE_DIR; }

}  // namespace nerio::shell
