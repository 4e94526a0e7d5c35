// The email address shape rule.
#include "core/email_address.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

// Steps by whole characters, since white space such as U+00A0 takes several bytes in UTF-8. The
// loop moves on only while length_bytes is at least 1.
bool holds_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar decoded = decode_utf8(text, at);
    if (is_unicode_white_space(decoded.code_point)) return true;
    at += decoded.length_bytes;
  }
  return false;
}

}  // namespace

bool is_valid_email(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || std::ranges::count(text, '@') != 1) return false;
  const std::string_view domain = text.substr(at + 1);
  if (!domain.contains('.') || domain.starts_with('.') || domain.ends_with('.')) return false;
  return !holds_white_space(text);
}

}  // namespace tavoro::core
