// Plain bytes to a loopback port and whatever comes back, for driving listeners
// whose exact wire bytes matter (as a browser's request, or a malformed one).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavoro::fakes {

// Connects to 127.0.0.1:port, sends `request`, and reads until the peer closes or
// `timeout` passes. Empty when no connection could be made.
std::string exchange_raw(std::uint16_t port, std::string_view request,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace tavoro::fakes
