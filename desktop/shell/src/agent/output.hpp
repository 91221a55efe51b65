#pragma once

#include <functional>
#include <string_view>

namespace nerio::agent {

enum class Stream { out, err };

// Where the "[agent] …" lines go. Lines are passed without their line feed.
using LineSink = std::function<void(Stream, std::string_view line)>;

// Writes the line and its line feed to standard output or standard error in one write, so lines from
// different threads never interleave. Errors are ignored: a closed terminal must not stop supervision.
void write_line(Stream stream, std::string_view line) noexcept;
// The same through the sink when one is given.
void write_line(const LineSink& sink, Stream stream, std::string_view line);

// Writes all the bytes, repeating interrupted and partial writes; stops quietly at the first error.
void write_all(int fd, std::string_view bytes) noexcept;

}  // namespace nerio::agent
