#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace nerio::assets {

// One file of the console build: its path below the build folder with a leading "/", its bytes
// compressed with brotli, and its uncompressed size.
struct EmbeddedFile {
  std::string_view path;
  std::string_view brotli;
  std::size_t size = 0;
};

// The table compiled into the executable: rows sorted by path, and the "'sha256-…'" source of every
// script, sorted by that text.
struct AssetTable {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> script_hashes;
};

// Defined by the table generated at build time and linked into each executable.
AssetTable embedded_console() noexcept;

}  // namespace nerio::assets
