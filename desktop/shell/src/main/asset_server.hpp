#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/embedded_files.hpp"

namespace nerio::assets {

// The row for a request path: as given, then with ".html", then with "/index.html", else the entry page
// "/index.html". Null only when the table has no entry page.
const EmbeddedFile* find_file(const AssetTable& table, std::string_view path) noexcept;

// Media type by file extension; scripts get the type module scripts require.
std::string_view content_type(std::string_view path) noexcept;

// The row's bytes, or nothing when they do not decompress to the recorded size.
std::optional<std::string> decompress(const EmbeddedFile& file);

// The policy with the hashes appended to its script-src directive.
std::string with_script_hashes(std::string_view policy, std::span<const std::string_view> hashes);

struct AssetResponse {
  std::string_view content_type;
  std::string body;
  std::optional<std::string> content_security_policy;  // on HTML responses only
};

// Answers the web view's requests from the embedded table; no file is read from disk.
class AssetServer {
 public:
  AssetServer(AssetTable table, std::string_view base_policy);

  // Nothing when the row fails to decompress: that one request fails.
  std::optional<AssetResponse> serve(std::string_view path) const;

 private:
  AssetTable table_;
  std::string policy_;
};

}  // namespace nerio::assets
