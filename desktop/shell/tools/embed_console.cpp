// Build-time generator: turns the console's production build folder into a C++ table of brotli-compressed
// files plus the sorted list of script hashes for the page's content policy.
//
//   embed_console <build folder> <output .cpp>
//
// The output is rewritten only when the folder's listing (paths, sizes, modification times) changed, so an
// unchanged console costs one directory walk and no recompilation.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFormat = "nerio-console-table 2";
constexpr std::string_view kInputsPrefix = "// inputs: ";

struct SourceFile {
  std::string key;  // "/index.html"
  fs::path path;
  std::uintmax_t size = 0;
  std::int64_t mtime = 0;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "embed_console: " << message << '\n';
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<SourceFile> list_files(const fs::path& root) {
  std::vector<SourceFile> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    SourceFile file;
    file.key = "/" + fs::relative(it->path(), root).generic_string();
    file.path = it->path();
    file.size = it->file_size();
    file.mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(it->last_write_time().time_since_epoch()).count();
    files.push_back(std::move(file));
  }
  if (ec) fail("cannot list " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return files;
}

std::array<unsigned char, 32> sha256(std::string_view data) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
    fail("SHA-256 failed");
  return digest;
}

std::string base64(const std::array<unsigned char, 32>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::string hex(const std::array<unsigned char, 32>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xf];
  }
  return out;
}

// Digest of the listing: if it matches the one recorded in the existing output, nothing needs redoing.
std::string inputs_digest(const fs::path& root, const std::vector<SourceFile>& files) {
  std::ostringstream listing;
  listing << kFormat << '\n' << fs::absolute(root).generic_string() << '\n';
  for (const auto& file : files) listing << file.key << '\t' << file.size << '\t' << file.mtime << '\n';
  return hex(sha256(listing.str()));
}

std::string brotli(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    fail("brotli compression failed");
  out.resize(size);
  return out;
}

// Every byte as a hex escape: no escape can swallow the following character, and the compiler reads
// string literals far faster than brace lists of numbers.
void write_literal(std::ostream& out, std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  constexpr std::size_t per_line = 40;
  if (bytes.empty()) {
    out << "\"\"";
    return;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % per_line == 0) out << (i == 0 ? "\"" : "\"\n    \"");
    const auto b = static_cast<unsigned char>(bytes[i]);
    out << "\\x" << digits[b >> 4] << digits[b & 0xf];
  }
  out << '"';
}

// A path as a readable literal; anything unusual becomes an octal escape.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      const char escape[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                             static_cast<char>('0' + (b & 7)), '\0'};
      out += escape;
    }
  }
  return out + "\"";
}

std::string existing_digest(const fs::path& output) {
  std::ifstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kInputsPrefix, 0) == 0) return line.substr(kInputsPrefix.size());
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: embed_console <console build folder> <output .cpp>");
  const fs::path root = argv[1];
  const fs::path output = argv[2];

  std::error_code ec;
  if (!fs::is_regular_file(root / "index.html", ec)) {
    fail("the console build is missing: " + root.string() +
         " has no index.html. Build the console first (cd desktop && npm ci && npx ng build).");
  }

  const auto files = list_files(root);
  const std::string digest = inputs_digest(root, files);
  if (existing_digest(output) == digest) return 0;

  std::ostringstream out;
  out << "// Generated at build time from " << fs::absolute(root).generic_string() << "; do not edit.\n"
      << kInputsPrefix << digest << "\n\n"
      << "#include \"main/embedded_files.hpp\"\n\n"
      << "namespace nerio::assets {\nnamespace {\n\n"
      << "using namespace std::string_view_literals;\n\n";

  std::vector<std::string> hashes;
  std::uintmax_t total = 0, compressed = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string content = read_file(files[i].path);
    if (content.size() != files[i].size) fail(files[i].key + " changed while it was read");
    const std::string packed = brotli(content);
    total += content.size();
    compressed += packed.size();
    if (files[i].key.ends_with(".js")) hashes.push_back("'sha256-" + base64(sha256(content)) + "'");
    out << "// " << files[i].key << ": " << content.size() << " bytes, " << packed.size() << " compressed\n"
        << "constexpr std::string_view kData" << i << " = ";
    write_literal(out, packed);
    out << "sv;\n\n";
  }
  std::sort(hashes.begin(), hashes.end());

  out << "constexpr EmbeddedFile kFiles[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << quoted(files[i].key) << "sv, kData" << i << ", " << files[i].size << "},\n";
  }
  out << "};\n\nconstexpr std::string_view kScriptHashes[] = {\n";
  for (const auto& hash : hashes) out << "    \"" << hash << "\"sv,\n";
  if (hashes.empty()) out << "    \"\"sv,\n";  // arrays cannot be empty; trimmed below
  out << "};\n\n}  // namespace\n\n"
      << "AssetTable embedded_console() noexcept {\n"
      << "  return {kFiles, std::span<const std::string_view>(kScriptHashes, " << hashes.size() << ")};\n"
      << "}\n\n}  // namespace nerio::assets\n";

  const fs::path temp = output.string() + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) fail("cannot write " + temp.string());
  }
  fs::rename(temp, output, ec);
  if (ec) fail("cannot write " + output.string() + ": " + ec.message());
  std::cout << "embedded " << files.size() << " console files (" << total << " bytes, " << compressed
            << " compressed), " << hashes.size() << " script hashes\n";
  return 0;
}
