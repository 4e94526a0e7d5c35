/*
 * Reads JSON text through one offset, `at_`, that only moves forward, checking each value as it
 * passes. Token readers build on `peek` and `take`, and `skip_value` picks a reader by the next
 * character, recursing through `skip_object` and `skip_array`. A syntax error calls `fail()`,
 * which sets `broken_`, and the false is passed straight up. Neither the offset nor the depth is
 * wound back then, so a cursor that has failed can't go on reading.
 */
#include "etims-agent/json/json_cursor.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace tavoro::etims {
namespace {

// JSON allows just these four; `std::isspace` would also let through vertical tab and form feed.
bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lead byte carries the top bits and each later byte six more: 0xE9 gives 0xC0 | 3 = C3, then
// 0x80 | 0x29 = A9. `read_escape` passes no surrogate and nothing above 0x10FFFF, so four bytes
// are enough.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence that starts the text, 0 when it is not one.
std::size_t utf8_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty; `read_string` calls this only with a byte at hand.
  const unsigned char first = byte(0);
  std::size_t length = 0;
  // Only the second byte's range depends on the first. Raising `low` refuses overlong forms, such
  // as E0 80 80, and lowering `high` after F4 stops at U+10FFFF. First bytes C0 and C1 could only
  // start overlong forms, so they fall through to 0.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

// White space is passed for good, even when a `take` that follows finds another character.
// `read_number` and `read_literal` call this just for that step, so that `at_` stands on the value
// itself.
char JsonCursor::peek() {
  while (at_ < text_.size() && is_json_space(text_[at_])) ++at_;
  return at_ < text_.size() ? text_[at_] : '\0';
}

bool JsonCursor::take(char c) {
  if (peek() != c) return false;
  ++at_;
  return true;
}

// `fail` runs only when `take` finds something else. `take` alone leaves `broken_` unset, which
// lets callers try for an optional comma or closing bracket.
bool JsonCursor::expect(char c) {
  return take(c) || fail();
}

// Refuses before counting, so with a bound of 2 the third nested bracket fails. This also bounds
// the recursion of `skip_value`.
bool JsonCursor::enter() {
  if (depth_ >= max_depth_) return fail();
  ++depth_;
  return true;
}

// `peek` returns '\0' for a NUL byte in the text too, so the offset has to confirm the end.
bool JsonCursor::at_end() {
  return peek() == '\0' && at_ == text_.size();
}

// Starts just after the backslash, which `read_string` has consumed.
bool JsonCursor::read_escape(std::string& out) {
  if (at_ >= text_.size()) return fail();
  const char kind = text_[at_++];
  switch (kind) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      return fail();
  }
  const auto read_hex4 = [&](std::uint32_t& code) {
    // `at_` never passes the size, so this unsigned subtraction can't wrap.
    if (text_.size() - at_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(text_[at_++]);
      if (digit < 0) return false;
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  };
  std::uint32_t code = 0;
  if (!read_hex4(code)) return fail();
  if (code >= 0xDC00 && code <= 0xDFFF) return fail();  // a low surrogate alone
  if (code >= 0xD800 && code <= 0xDBFF) {
    std::uint32_t low = 0;
    if (text_.substr(at_, 2) != "\\u") return fail();
    at_ += 2;
    if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail();
    // Each half holds ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // written as one four-byte sequence rather than two three-byte ones.
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, code);
  return true;
}

bool JsonCursor::read_string(std::string& out) {
  if (!take('"')) return fail();
  // Lets a caller reuse one string for many names; after a failure it holds the part decoded so
  // far.
  out.clear();
  while (true) {
    // Plain ASCII is gathered and appended in one go; the run stops at a quote, backslash, control
    // character or non-ASCII byte, each handled below.
    const std::size_t run = at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++at_;
    }
    out.append(text_.substr(run, at_ - run));
    if (at_ >= text_.size()) return fail();
    const auto c = static_cast<unsigned char>(text_[at_]);
    if (c == '"') {
      ++at_;
      return true;
    }
    if (c < 0x20) return fail();
    if (c == '\\') {
      ++at_;
      if (!read_escape(out)) return false;
      continue;
    }
    const std::size_t length = utf8_sequence(text_.substr(at_));
    if (length == 0) return fail();
    out.append(text_.substr(at_, length));
    at_ += length;
  }
}

bool JsonCursor::read_number(Number& out) {
  peek();
  const std::size_t start = at_;
  if (at_ < text_.size() && text_[at_] == '-') ++at_;
  if (at_ >= text_.size() || !is_digit(text_[at_])) return fail();
  // A leading zero ends the integer part, so "01" reads as 0 and leaves the 1, which the caller
  // meets where it wants a comma, a bracket or the end.
  if (text_[at_] == '0') {
    ++at_;
  } else {
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  }
  bool whole = true;
  if (at_ < text_.size() && text_[at_] == '.') {
    whole = false;
    ++at_;
    if (at_ >= text_.size() || !is_digit(text_[at_])) return fail();
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    whole = false;
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (at_ >= text_.size() || !is_digit(text_[at_])) return fail();
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + at_;
  out.whole = false;
  if (whole) {
    // An integer past 64 bits only leaves `whole` false and `integer` as it was; the number is
    // still read as a double below. 18446744073709551616 (2^64) takes this path, so `integer`
    // counts only when `whole` is true.
    const auto [end, error] = std::from_chars(first, last, out.integer);
    out.whole = error == std::errc() && end == last;
  }
  const auto [end, error] = std::from_chars(first, last, out.value);
  // `from_chars` reports overflow and underflow alike. `strtod` tells them apart: 1e400 becomes
  // infinity and is refused, 1e-400 becomes 0 and is kept. It needs a terminated string, hence the
  // copy.
  if (error == std::errc::result_out_of_range) {
    // Too small reads as what strtod makes of it; too large for a double is not
    // JSON to the core's parser either.
    const std::string copy(first, last);
    out.value = std::strtod(copy.c_str(), nullptr);
    return !std::isinf(out.value) || fail();
  }
  if (error != std::errc()) return fail();
  return end == last || fail();
}

bool JsonCursor::read_literal(std::string_view word) {
  peek();
  if (text_.substr(at_, word.size()) != word) return fail();
  at_ += word.size();
  return true;
}

// The opening brace is already consumed. A comma must be followed by another name, so {"a":1,}
// fails in `read_string`.
bool JsonCursor::skip_object() {
  if (!enter()) return false;
  std::vector<std::string> names;
  std::string name;
  if (!take('}')) {
    do {
      if (!read_string(name)) return false;
      for (const std::string& seen : names) {
        if (seen == name) return fail();
      }
      names.push_back(name);
      if (!expect(':') || !skip_value()) return false;
    } while (take(','));
    if (!expect('}')) return false;
  }
  leave();
  return true;
}

bool JsonCursor::skip_array() {
  if (!enter()) return false;
  if (!take(']')) {
    do {
      if (!skip_value()) return false;
    } while (take(','));
    if (!expect(']')) return false;
  }
  leave();
  return true;
}

bool JsonCursor::skip_value(std::string_view* raw) {
  const char next = peek();
  // Taken after `peek`, so `raw` starts at the value without leading white space. It is a view
  // into the cursor's text, valid only as long as that text, and is left untouched on failure.
  const std::size_t start = at_;
  bool read = false;
  switch (next) {
    case '{':
      ++at_;
      read = skip_object();
      break;
    case '[':
      ++at_;
      read = skip_array();
      break;
    case '"': {
      std::string ignored;
      read = read_string(ignored);
      break;
    }
    case 't':
      read = read_literal("true");
      break;
    case 'f':
      read = read_literal("false");
      break;
    case 'n':
      read = read_literal("null");
      break;
    // Anything else must be a number; a stray bracket, as in [1,], or the end of the text fails
    // there.
    default: {
      Number ignored;
      read = read_number(ignored);
    }
  }
  if (read && raw != nullptr) *raw = text_.substr(start, at_ - start);
  return read;
}

}  // namespace tavoro::etims
