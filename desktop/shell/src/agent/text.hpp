#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nerio::agent {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// Invalid sequences replaced by U+FFFD, as paths and system texts are shown to the user.
std::string lossy_utf8(std::string_view bytes);

// A path in its ordinary display form.
std::string display_path(const std::filesystem::path& path);

// Trims Unicode white space at both ends or the start; the input must be valid UTF-8.
std::string_view trim_unicode(std::string_view text) noexcept;
std::string_view trim_unicode_start(std::string_view text) noexcept;

inline constexpr std::string_view kFatalMarker = "NERIO_AGENT_FATAL";

// The first qualifying fatal line of the text: "NERIO_AGENT_FATAL {word} {message}" gives the message.
std::optional<std::string> find_fatal_message(std::string_view text);

// The same for raw log bytes; nothing when they are not valid UTF-8.
std::optional<std::string> fatal_message_in(std::string_view bytes);

// The operating system's description of an errno value.
std::string system_error_text(int error);

}  // namespace nerio::agent
