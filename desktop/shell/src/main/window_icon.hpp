#pragma once

#include <span>

namespace nerio::shell {

// The application icon as PNG (icons/128x128.png), compiled in for the window.
std::span<const unsigned char> window_icon_png() noexcept;

}  // namespace nerio::shell
