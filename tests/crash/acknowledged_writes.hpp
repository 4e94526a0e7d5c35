// What the crash tests' writers share: reading their numeric arguments, and telling
// the test each write that committed.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tavoro::crash {

// A whole unsigned number, nothing before or after it.
inline std::optional<std::uint64_t> read_number(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// One write(2) per acknowledgement, unbuffered: the number is in the pipe as soon
// as this returns, and a short line is never split (it is below PIPE_BUF).
inline bool acknowledge(std::uint64_t index) {
  const std::string line = std::to_string(index) + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t wrote = write(STDOUT_FILENO, line.data() + sent, line.size() - sent);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace tavoro::crash
