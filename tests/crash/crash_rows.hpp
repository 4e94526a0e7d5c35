// The rows the crash test's writer puts in the book and the test looks for: one
// meta setting per write, its key numbered, its value of a length that varies
// from write to write so that commits touch leaf, interior and overflow pages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tavoro::crash {

inline constexpr std::string_view kCrashKeyPrefix = "crash.";
inline constexpr std::uint64_t kMinValueBytes = 16;
// Past about 1,000 bytes a value no longer fits a 4 KiB page's cell.
inline constexpr std::uint64_t kValueBytesSpread = 1'500;

// "crash.00000042": zero-padded so the keys sort in write order.
inline std::string crash_key(std::uint64_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "crash.%08llu", static_cast<unsigned long long>(index));
  return text;
}

// "42:" then one letter repeated; the length is a hash of the index.
inline std::string crash_value(std::uint64_t index) {
  constexpr std::uint64_t kMultiplier = 2'654'435'761;  // Knuth's multiplicative hash
  const std::uint64_t length = kMinValueBytes + (index * kMultiplier) % kValueBytesSpread;
  std::string value = std::to_string(index) + ":";
  value.resize(length, static_cast<char>('a' + index % 26));
  return value;
}

}  // namespace tavoro::crash
