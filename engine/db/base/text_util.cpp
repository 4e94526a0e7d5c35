// Trimming and ASCII case over UTF-8 text, on top of the core's decoder.
#include "db/base/text_util.hpp"

#include "core/unicode_text.hpp"

namespace tavoro::db {

// One forward pass: `end` moves past each character that is not white space, so inner blanks stay.
// " a b " gives start 1, end 4 and the view "a b". The result points into the caller's text, which
// must outlive it.
std::string_view trim_white_space(std::string_view text) {
  std::size_t start = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const core::DecodedChar c = core::decode_utf8(text, pos);
    if (!core::is_unicode_white_space(c.code_point)) {
      if (start == std::string_view::npos) start = pos;
      end = pos + c.length_bytes;
    }
    pos += c.length_bytes;
  }
  // `start` is still npos when nothing but white space was found, and substr would throw on it.
  return start == std::string_view::npos ? std::string_view() : text.substr(start, end - start);
}

std::optional<std::string> trim_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool natural_text_less(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Numbers of any length: leading zeros aside, the longer run is larger.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t end_a = i;
      std::size_t end_b = j;
      while (end_a < a.size() && is_digit(a[end_a])) ++end_a;
      while (end_b < b.size() && is_digit(b[end_b])) ++end_b;
      const std::string_view run_a = a.substr(i, end_a - i);
      const std::string_view run_b = b.substr(j, end_b - j);
      // Comparing lengths, then digits as text, needs no integer that a long run could overflow.
      // "10" beats "2" by length; a run of zeros is empty here, so below any other number.
      if (run_a.size() != run_b.size()) return run_a.size() < run_b.size();
      if (run_a != run_b) return run_a < run_b;
      i = end_a;
      j = end_b;
      continue;
    }
    const char x = folded(a[i]);
    const char y = folded(b[j]);
    // Compared unsigned, so UTF-8 bytes from 0x80 up sort after ASCII even where char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    ++i;
    ++j;
  }
  // At least one text is used up: "Guard" against "Guard 1" leaves 0 < 2, true; two equal texts
  // leave 0 < 0, false.
  return a.size() - i < b.size() - j;
}

std::string suffixed_text(std::string_view value, std::string_view suffix, std::size_t max) {
  const std::size_t room = suffix.size() + 1;
  // Clamped because the unsigned subtraction would wrap. A maximum of 20 with an 8-byte suffix
  // keeps 11 characters.
  const std::size_t keep = max > room ? max - room : 0;
  std::size_t end = 0;
  // Each pass takes one lead byte and its continuation bytes, so "é" counts once.
  for (std::size_t chars = 0; end < value.size() && chars < keep; ++chars) {
    ++end;
    while (end < value.size() && (static_cast<unsigned char>(value[end]) & 0xc0) == 0x80) ++end;
  }
  std::string_view head = value.substr(0, end);
  while (!head.empty() &&
         (head.back() == ' ' || head.back() == '\t' || head.back() == '\n' || head.back() == '\r'))
    head.remove_suffix(1);
  return std::string(head) + "-" + std::string(suffix);
}

}  // namespace tavoro::db
