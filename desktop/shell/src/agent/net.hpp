#pragma once

#include <chrono>
#include <cstdint>
#include <variant>

namespace nerio::agent {

// True when a listening socket (address reuse on) could be bound to 127.0.0.1:port and closed again.
bool port_is_free(std::uint16_t port) noexcept;

// A port the system assigns on 127.0.0.1, or the errno of the failure.
std::variant<std::uint16_t, int> system_assigned_port() noexcept;

// One TCP connection attempt to 127.0.0.1:port, closed at once. Bounded by `timeout` so that a
// listener that never accepts cannot stall the watch loop.
bool can_connect(std::uint16_t port, std::chrono::milliseconds timeout) noexcept;

}  // namespace nerio::agent
