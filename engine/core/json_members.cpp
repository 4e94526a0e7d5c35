/*
 * Reads the members of a JSON object straight from its text, without building a value tree.
 * json_value_end finds where one value stops, and walk_members uses it to step from member to
 * member and hand each one to a callback. object_members collects them all, while member_text
 * stops at the first match. Names and values are views into the caller's text, which must outlive
 * them. Only the outline is checked, so a returned value may still be malformed inside.
 */
#include "core/json_members.hpp"

#include <array>
#include <cstring>

namespace tavoro::core {
namespace {

// Past the closing quote of a string whose text starts at `at`; null when it
// does not close.
const char* past_string(const char* at, const char* end) {
  while (at < end) {
    const auto* quote =
        static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
    if (quote == nullptr) return nullptr;
    // Counts the backslashes just before the quote. An even number, as in a\\", pairs off and the
    // quote closes the string; an odd number, as in a\", escapes the quote and the search goes on
    // after it.
    const char* escapes = quote;
    while (escapes > at && escapes[-1] == '\\') --escapes;
    if ((quote - escapes) % 2 == 0) return quote + 1;
    at = quote + 1;
  }
  return nullptr;
}

// Plain has to stay first: its value is 0, which the table below gives to every byte it doesn't
// set.
enum class Byte : unsigned char { Plain, Quote, Open, Close };

// Both kinds of bracket share a class, so the scan tracks depth and doesn't check that { is closed
// by } and not by ].
constexpr std::array<Byte, 256> kBytes = [] {
  std::array<Byte, 256> out{};
  out['"'] = Byte::Quote;
  out['{'] = Byte::Open;
  out['['] = Byte::Open;
  out['}'] = Byte::Close;
  out[']'] = Byte::Close;
  return out;
}();

}  // namespace

// Returns the position just past the value that starts at `at`, or npos when `at` is beyond the
// text or a string or bracket never closes.
std::size_t json_value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char first = text[at];
  if (first == '"') {
    const char* past = past_string(begin + at + 1, end);
    return past == nullptr ? std::string_view::npos : static_cast<std::size_t>(past - begin);
  }
  // A number or word runs up to a comma, closing bracket or blank. If one of these stands at `at`
  // itself, the result is `at`, which walk_members treats as a missing value.
  if (first != '{' && first != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !is_json_blank(text[at])) {
      ++at;
    }
    return at;
  }
  // The first byte read is an opening bracket, so depth is at least 1 before any closing one and
  // can't wrap below zero. For {"a":[1]} it goes 1, 2, 1, 0 and the result is 9.
  std::size_t depth = 0;
  const char* next = begin + at;
  while (next < end) {
    switch (kBytes[static_cast<unsigned char>(*next++)]) {
      case Byte::Plain:
        break;
      case Byte::Quote:
        // Strings are skipped whole, so brackets inside them don't count.
        next = past_string(next, end);
        if (next == nullptr) return std::string_view::npos;
        break;
      case Byte::Open:
        ++depth;
        break;
      case Byte::Close:
        if (--depth == 0) return static_cast<std::size_t>(next - begin);
        break;
    }
  }
  return std::string_view::npos;
}

namespace {

// NotAnObject also stands for an object whose text is broken, cut off or followed by something
// else.
enum class MemberWalk : unsigned char { Whole, Stopped, NotAnObject };

// Hands each member of the object text to `visit` in written order until it
// answers true (Stopped); Whole when every member was handed and the object
// closed with nothing after it.
template <class Visit>
MemberWalk walk_members(std::string_view text, const Visit& visit) {
  std::size_t at = skip_json_blanks(text, 0);
  if (at >= text.size() || text[at] != '{') return MemberWalk::NotAnObject;
  at = skip_json_blanks(text, at + 1);
  if (at < text.size() && text[at] == '}') {
    return skip_json_blanks(text, at + 1) == text.size() ? MemberWalk::Whole
                                                         : MemberWalk::NotAnObject;
  }
  // A comma must be followed by another quoted name, so {"a":1,} leaves the loop and is refused.
  while (at < text.size() && text[at] == '"') {
    const std::size_t name_end = json_value_end(text, at);
    if (name_end == std::string_view::npos) return MemberWalk::NotAnObject;
    // name_end is past the closing quote, so 2 is taken off for both quotes: "id" at 1 ends at 5
    // and gives length 2.
    const std::string_view name = text.substr(at + 1, name_end - at - 2);
    // Names are compared byte for byte, and an escaped spelling of a name would not match its
    // plain form, so the object is refused.
    if (name.find('\\') != std::string_view::npos) return MemberWalk::NotAnObject;
    at = skip_json_blanks(text, name_end);
    if (at >= text.size() || text[at] != ':') return MemberWalk::NotAnObject;
    const std::size_t value_start = skip_json_blanks(text, at + 1);
    const std::size_t value_end = json_value_end(text, value_start);
    if (value_end == std::string_view::npos || value_end == value_start)
      return MemberWalk::NotAnObject;
    if (visit(
            JsonMember{.name = name, .value = text.substr(value_start, value_end - value_start)})) {
      return MemberWalk::Stopped;
    }
    at = skip_json_blanks(text, value_end);
    if (at >= text.size()) return MemberWalk::NotAnObject;
    if (text[at] == '}') {
      return skip_json_blanks(text, at + 1) == text.size() ? MemberWalk::Whole
                                                           : MemberWalk::NotAnObject;
    }
    if (text[at] != ',') return MemberWalk::NotAnObject;
    at = skip_json_blanks(text, at + 1);
  }
  return MemberWalk::NotAnObject;
}

}  // namespace

std::optional<std::vector<JsonMember>> object_members(std::string_view text) {
  std::vector<JsonMember> members;
  members.reserve(16);  // a pay line's
  const MemberWalk walk = walk_members(text, [&](const JsonMember& member) {
    members.push_back(member);
    return false;
  });
  // Members gathered before a fault are dropped, so a caller never gets a partial list.
  if (walk != MemberWalk::Whole) return std::nullopt;
  return members;
}

std::optional<std::string_view> find_member(std::span<const JsonMember> members,
                                            std::string_view name) {
  // With duplicate names the first one wins, as in member_text.
  for (const JsonMember& member : members) {
    if (member.name == name) return member.value;
  }
  return std::nullopt;
}

// Stops at the member: the members after it are not looked at, since the store
// keeps only well-formed text.
std::optional<std::string_view> member_text(std::string_view text, std::string_view name) {
  std::optional<std::string_view> found;
  walk_members(text, [&](const JsonMember& member) {
    if (member.name == name) found = member.value;
    return found.has_value();
  });
  return found;
}

// Accepts only plain decimal integers: 007, 1.5, 1e3 and +5 all give nullopt, while -0 gives 0.
std::optional<std::int64_t> plain_integer(std::string_view token) {
  const bool negative = !token.empty() && token[0] == '-';
  const std::string_view digits = negative ? token.substr(1) : token;
  // Eighteen nines still fit in 64 bits, so the sum below can't overflow. Nineteen digits are
  // refused even when the number would fit.
  constexpr std::size_t kMaxDigits = 18;
  if (digits.empty() || digits.size() > kMaxDigits || (digits[0] == '0' && digits.size() > 1)) {
    return std::nullopt;
  }
  std::int64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return negative ? -number : number;
}

}  // namespace tavoro::core
