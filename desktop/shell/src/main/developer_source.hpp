#pragma once

#include <filesystem>

namespace nerio::shell {

// The shell's source directory as recorded at build time, from which the developer copy of the agent is
// found. Each executable links its own definition.
std::filesystem::path developer_source_directory();

}  // namespace nerio::shell
