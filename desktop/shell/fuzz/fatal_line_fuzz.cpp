// libFuzzer target: the log tail parser must accept any bytes, and whatever it returns must be a
// trimmed, non-empty, valid UTF-8 part of a marker line of its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agent/text.hpp"

using namespace nerio::agent;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto message = fatal_message_in(bytes);
  const bool valid = is_valid_utf8(bytes);
  if (message) {
    if (!valid || message->empty() || !is_valid_utf8(*message)) std::abort();
    if (trim_unicode(*message) != *message) std::abort();
    if (bytes.find(*message) == std::string_view::npos) std::abort();
    if (bytes.find(kFatalMarker) == std::string_view::npos) std::abort();
  }
  // Lossy conversion always yields valid text and leaves valid text unchanged.
  const auto lossy = lossy_utf8(bytes);
  if (!is_valid_utf8(lossy)) std::abort();
  if (valid && lossy != bytes) std::abort();
  return 0;
}
