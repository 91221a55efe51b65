/*
 * Decodes strict UTF-8 one sequence at a time, and builds validation, lossy repair, Unicode
 * trimming and fatal-line extraction on that one decoder. decode reports how many bytes a sequence
 * takes even when it is invalid, so lossy_utf8 can replace exactly the bad prefix and carry on
 * after it. The trimming functions assume valid input, so fatal_message_in checks validity first
 * and only then lets find_fatal_message trim each line and return the first message that follows
 * the marker and one word.
 */
#include "agent/text.hpp"

#include <cstdint>
#include <system_error>

namespace nerio::agent {
namespace {

// One decoder step; code_point means something only when valid is true.
struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken; for an invalid sequence, its maximal valid prefix (at least 1)
  bool valid;
};

constexpr bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Precondition: at < bytes.size(). The lead byte fixes how many continuation bytes follow and
// narrows the range of the first one; e.g. E0 A0 80 decodes to U+0800 with length 3, while E0 80
// 80 stops at the second byte with length 1 and valid false.
Decoded decode(std::string_view bytes, std::size_t at) noexcept {
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value = 0;
  // C0 and C1 are left out because they could only start overlong two-byte forms; F5 to FF and
  // stray continuation bytes fall to the final branch.
  if (in(b0, 0xC2, 0xDF)) {
    need = 1;
    value = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (in(b0, 0xF0, 0xF4)) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 1, false};
  }
  std::size_t taken = 1;
  for (std::size_t i = 0; i < need; ++i) {
    // Text that ends in the middle of a sequence is invalid, and its length counts the bytes read
    // so far.
    if (at + taken >= bytes.size()) return {0, taken, false};
    const auto b = static_cast<unsigned char>(bytes[at + taken]);
    if (!in(b, low, high)) return {0, taken, false};
    value = (value << 6) | (b & 0x3F);
    // Only the first continuation byte has the narrowed range; later ones take the usual 80 to BF.
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  return {value, taken, true};
}

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the white space at the end of valid UTF-8 text.
std::size_t trailing_white_space(std::string_view text) noexcept {
  // Walks backwards one code point at a time: it steps back over continuation bytes to a lead
  // byte, decodes from there, and stops at the first non-space.
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const Decoded d = decode(text, start);
    // The end check stops at a sequence that does not finish exactly where the scan stands, so
    // stray continuation bytes are never counted as space.
    if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.size() - end;
}

}  // namespace

// Stops at the first invalid sequence; empty input counts as valid.
bool is_valid_utf8(std::string_view bytes) noexcept {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

// Each invalid prefix becomes one three-byte U+FFFD, and decoding resumes right after it; e.g. E2
// 82 41 gives U+FFFD then "A", since E2 82 is the longest prefix that could still have been valid.
std::string lossy_utf8(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode(bytes, i);
    if (d.valid) {
      result.append(bytes.substr(i, d.length));
    } else {
      result.append("\xEF\xBF\xBD");
    }
    i += d.length;
  }
  return result;
}

// Invalid bytes in the native path are shown as U+FFFD rather than rejected.
std::string display_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

// Stops at the first non-space or invalid sequence, so nothing after an invalid byte is removed.
std::string_view trim_unicode_start(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start < text.size()) {
    const Decoded d = decode(text, start);
    if (!d.valid || !is_white_space(d.code_point)) break;
    start += d.length;
  }
  return text.substr(start);
}

std::string_view trim_unicode(std::string_view text) noexcept {
  text = trim_unicode_start(text);
  // The start is trimmed first, so an all-space line is already empty when the end scan runs, and
  // that scan then removes nothing.
  return text.substr(0, text.size() - trailing_white_space(text));
}

std::optional<std::string> find_fatal_message(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no line feed is still examined.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

    line = trim_unicode(line);  // also drops a carriage return before the line feed
    if (!line.starts_with(kFatalMarker)) continue;
    const std::string_view rest = trim_unicode_start(line.substr(kFatalMarker.size()));
    // Only an ASCII space separates the word from the message; e.g. "marker port  in use " gives
    // "in use", while "marker port" has no space after the word and is skipped.
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view message = trim_unicode(rest.substr(space + 1));
    if (message.empty()) continue;
    return std::string(message);
  }
  return std::nullopt;
}

std::optional<std::string> fatal_message_in(std::string_view bytes) {
  // Validation comes first because the trimming helpers require valid UTF-8.
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return find_fatal_message(bytes);
}

// The system's message goes through lossy_utf8 so that bytes which are not valid UTF-8 are shown
// as U+FFFD.
std::string system_error_text(int error) { return lossy_utf8(std::system_category().message(error)); }

}  // namespace nerio::agent
