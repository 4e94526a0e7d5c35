// The one way an enumeration is written as its word and read back: a table of
// words indexed by the enumerator's value, in declaration order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tavoro::core {

template <class Enum, std::size_t N>
constexpr std::string_view enum_word(const std::array<std::string_view, N>& words, Enum value) {
  return words[static_cast<std::size_t>(value)];
}

// Exact match only: no case folding, no trimming.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> parse_enum_word(const std::array<std::string_view, N>& words,
                                              std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace tavoro::core
