#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace nerio::shell {

// Where a file the page downloads is saved: the suggested name (its last path part only) in the folder,
// or "{stem} (n){extension}" with the first free n, so no earlier download is overwritten.
std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace nerio::shell
