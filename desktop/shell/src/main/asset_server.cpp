/*
 * Serves the web view from a table of Brotli-compressed embedded files sorted by path. serve
 * resolves a request path through fallbacks that end at the entry page, decompresses the row to
 * its recorded size, and picks a media type from the extension. It attaches the content security
 * policy to HTML responses only. That policy is computed once, in the constructor, by appending
 * the build's script hashes to the base policy's script-src directive.
 */
#include "main/asset_server.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <brotli/decode.h>

namespace nerio::assets {
namespace {

// Binary search that needs an exact match; the table must be sorted by path in string_view order,
// or rows are missed.
const EmbeddedFile* lookup(const AssetTable& table, std::string_view key) noexcept {
  const auto it = std::lower_bound(table.files.begin(), table.files.end(), key,
                                   [](const EmbeddedFile& file, std::string_view k) { return file.path < k; });
  return it != table.files.end() && it->path == key ? &*it : nullptr;
}

// A dot counts only after the last slash, so "/v1.2/app" has no extension and "/app.min.js" gives
// ".js".
std::string_view extension(std::string_view path) noexcept {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

// Trims ASCII white space only; empty or all-space input gives an empty view.
std::string_view trim(std::string_view text) noexcept {
  constexpr std::string_view space = " \t\r\n";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

// Copied into a string so the suffixes can be appended; e.g. "/settings" tries "/settings",
// "/settings.html" and "/settings/index.html", then "/index.html".
const EmbeddedFile* find_file(const AssetTable& table, std::string_view path) noexcept {
  std::string key(path);
  if (const auto* file = lookup(table, key)) return file;
  if (const auto* file = lookup(table, key + ".html")) return file;
  if (const auto* file = lookup(table, key + "/index.html")) return file;
  return lookup(table, "/index.html");
}

// Matching is exact and case-sensitive, so ".HTML" or ".jpeg" get application/octet-stream.
std::string_view content_type(std::string_view path) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html"},
      {".css", "text/css"},
      {".ico", "image/vnd.microsoft.icon"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".txt", "text/plain"},
  }};
  const auto ext = extension(path);
  for (const auto& [suffix, type] : types) {
    if (ext == suffix) return type;
  }
  return "application/octet-stream";
}

// The buffer is sized to the recorded length up front. A stream that needs more room does not end
// in success, and one that yields fewer bytes fails the size check.
std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  std::size_t size = out.size();
  const auto result = BrotliDecoderDecompress(file.brotli.size(), reinterpret_cast<const std::uint8_t*>(file.brotli.data()),
                                              &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) return std::nullopt;
  return out;
}

// Splits on ';' and copies each directive and separator unchanged, so only script-src differs;
// e.g. "script-src 'self' ; img-src x" with hash h gives "script-src 'self' h ; img-src x".
std::string with_script_hashes(std::string_view policy, std::span<const std::string_view> hashes) {
  std::string out;
  std::size_t start = 0;
  // Using <= lets a policy that ends in ';' pass one empty final directive before the loop breaks.
  while (start <= policy.size()) {
    auto end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const auto directive = policy.substr(start, end - start);
    out += directive;
    // The directive's name is its first word after trimming.
    const auto name = trim(directive).substr(0, trim(directive).find_first_of(" \t"));
    if (name == "script-src") {
      // Keep any white space that ended the directive after the added sources.
      const auto kept = directive.size() - (directive.find_last_not_of(" \t\r\n") + 1);
      out.resize(out.size() - kept);
      for (const auto hash : hashes) (out += ' ') += hash;
      out += directive.substr(directive.size() - kept);
    }
    if (end == policy.size()) break;
    out += ';';
    start = end + 1;
  }
  return out;
}

// The policy string is built once here and reused for each HTML response.
AssetServer::AssetServer(AssetTable table, std::string_view base_policy)
    : table_(table), policy_(with_script_hashes(base_policy, table.script_hashes)) {}

std::optional<AssetResponse> AssetServer::serve(std::string_view path) const {
  const auto* file = find_file(table_, path);
  if (file == nullptr) return std::nullopt;
  auto body = decompress(*file);
  if (!body) return std::nullopt;
  AssetResponse response{content_type(file->path), std::move(*body), std::nullopt};
  // The test is on the media type of the row that was found, so an entry page reached through a
  // fallback also carries the policy.
  if (response.content_type == "text/html") response.content_security_policy = policy_;
  return response;
}

}  // namespace nerio::assets
