#include "main/downloads.hpp"

#include <string>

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

}  // namespace nerio::shell
