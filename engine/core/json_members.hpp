// The members of a JSON object text found as written, each value's text only
// delimited, never parsed: for reads that want a few members of a long stored
// document. The store keeps only well-formed JSON, so values are not checked
// beyond their brackets and quotes; what must be checked is parsed alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavoro::core {

// One member of an object text as written: its name and its value's text.
struct JsonMember {
  std::string_view name;
  std::string_view value;
};

constexpr bool is_json_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Past the blanks from `at`.
constexpr std::size_t skip_json_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_json_blank(text[at])) ++at;
  return at;
}

// Past the value that starts at `at` (after any blanks before it are
// skipped by the caller); npos when it does not end.
std::size_t json_value_end(std::string_view text, std::size_t at);

// The members in their written order. Nothing when the text is not one
// object, or when a name is written with an escape (names are compared as
// written, so such text is for a full parse to read).
std::optional<std::vector<JsonMember>> object_members(std::string_view text);

// The value of the first member of that name, as SQLite's json_extract picks it.
std::optional<std::string_view> find_member(std::span<const JsonMember> members,
                                            std::string_view name);

// The value's text of the member `name` of the object text, or nothing.
std::optional<std::string_view> member_text(std::string_view text, std::string_view name);

// A whole number as JSON writes it, short enough to be exact (at most 18
// digits, an optional minus, no leading zero); nothing for any other token.
std::optional<std::int64_t> plain_integer(std::string_view token);

}  // namespace tavoro::core
