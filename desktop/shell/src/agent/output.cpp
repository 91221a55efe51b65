#include "agent/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace nerio::agent {

void write_line(Stream stream, std::string_view line) noexcept {
  try {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line).push_back('\n');
    const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  } catch (...) {
    // Out of memory for one diagnostic line: drop it.
  }
}

}  // namespace nerio::agent
