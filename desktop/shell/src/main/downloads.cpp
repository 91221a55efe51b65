#include "main/downloads.hpp"

#include <string>

#include <nlohmann/json.hpp>

namespace nerio::shell {

std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& exists) {
  std::string name(suggested.substr(suggested.find_last_of("/\\") == std::string_view::npos
                                        ? 0
                                        : suggested.find_last_of("/\\") + 1));
  if (name.empty() || name == "." || name == "..") name = "download";
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";

  auto candidate = folder / name;
  for (int n = 1; exists(candidate) && n < 10000; ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  return candidate;
}

namespace {

// A file name need not be UTF-8: the replacement character stands in for bytes that are not.
std::string dispatch(const nlohmann::json& detail) {
  return "window.dispatchEvent(new CustomEvent(" + nlohmann::json(std::string(kDownloadEvent)).dump() +
         ", { detail: " + detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " }));";
}

}  // namespace

std::string download_saved_script(const std::filesystem::path& saved, const std::filesystem::path& home) {
  const auto relative = home.empty() ? std::filesystem::path() : saved.lexically_relative(home);
  const bool under_home = !relative.empty() && *relative.begin() != "..";
  const std::string shown = under_home ? "~/" + relative.generic_string() : saved.generic_string();
  return dispatch({{"path", shown}});
}

std::string download_failed_script(std::string_view reason) {
  return dispatch({{"error", std::string(reason)}});
}

}  // namespace nerio::shell
