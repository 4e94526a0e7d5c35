// Small text helpers of the dispatch layer: trimming white space, ASCII letter
// case and digit tests, used where names and references arrive from outside.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::db {

constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Without the Unicode White_Space characters at either end; invalid UTF-8 bytes
// are not white space and stay.
std::string_view trim_white_space(std::string_view text);

// The text trimmed of white space; nothing when absent or blank.
std::optional<std::string> trim_optional_text(const std::optional<std::string>& text);

// ASCII capitals lowered; every other byte kept.
std::string ascii_lower(std::string_view text);

// A value renamed to stay apart from another row's equal one: its first
// characters (never a split UTF-8 sequence) that leave room for "-" and the
// suffix within `max` characters, trailing blanks removed, then "-" and the
// suffix.
std::string suffixed_text(std::string_view value, std::string_view suffix, std::size_t max);

// Whether `a` comes before `b` as people order names: ASCII case aside, and a
// run of digits by its number, so "Guard 2" before "Guard 10".
bool natural_text_less(std::string_view a, std::string_view b);

}  // namespace tavoro::db
