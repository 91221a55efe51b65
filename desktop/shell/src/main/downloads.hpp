#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace nerio::shell {

// Where a file the page downloads is saved: the suggested name (its last path part only) in the folder,
// or "{stem} (n){extension}" with the first free n, so no earlier download is overwritten.
std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& exists);

// The name of the page event that tells where a download went (or that it failed).
inline constexpr std::string_view kDownloadEvent = "nerio-download";

// The script the shell runs in the page when a download has ended: it dispatches kDownloadEvent with
// {"path": the saved file, "~" for the home folder} or, for a failure, {"error": the reason}. The texts travel
// as JSON strings, so no file name can end the script early.
std::string download_saved_script(const std::filesystem::path& saved, const std::filesystem::path& home);
std::string download_failed_script(std::string_view reason);

}  // namespace nerio::shell
