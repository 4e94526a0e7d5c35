/*
 * Turns one loosely typed JSON member into plain text, a number or cents, with no error to report:
 * unreadable input becomes the empty text or 0. Lookups go through kra_member, strings are trimmed
 * before use, and the cents reader builds on the number reader, so the string "99.5" reads as 9950
 * cents.
 */
#include "etims-agent/masterdata/kra_fields.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/unicode_text.hpp"

namespace tavoro::etims {

const core::Json* kra_member(const core::Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(name));
  return found == object.end() ? nullptr : &*found;
}

// Works forwards only, since UTF-8 is decoded from a character's first byte: `end` moves past each
// non-blank character, so the last run of blanks is left out. All-blank text gives an empty view.
// The view points into `text` and must not outlive it.
std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const core::DecodedChar c = core::decode_utf8(text, start);
    if (!core::is_unicode_white_space(c.code_point)) break;
    start += c.length_bytes;
  }
  std::size_t end = start;
  for (std::size_t at = start; at < text.size();) {
    const core::DecodedChar c = core::decode_utf8(text, at);
    at += c.length_bytes;
    if (!core::is_unicode_white_space(c.code_point)) end = at;
  }
  return text.substr(start, end - start);
}

std::string kra_field_text(const core::Json& object, std::string_view name) {
  const core::Json* member = kra_member(object, name);
  if (member == nullptr) return {};
  if (member->is_string()) {
    return std::string(trim_unicode_white_space(member->get_ref<const std::string&>()));
  }
  if (member->is_number()) return member->dump();
  return {};
}

double kra_field_number(const core::Json& object, std::string_view name) {
  const core::Json* member = kra_member(object, name);
  if (member == nullptr) return 0;
  double value = 0;
  if (member->is_number()) {
    value = member->get<double>();
  } else if (member->is_string()) {
    const std::string_view text = trim_unicode_white_space(member->get_ref<const std::string&>());
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size()) return 0;
  }
  // from_chars also reads words such as "inf" and "nan", which pass the whole-string test above.
  return std::isfinite(value) ? value : 0;
}

std::int64_t kra_field_cents(const core::Json& object, std::string_view name) {
  const double cents = std::round(kra_field_number(object, name) * 100);
  if (std::isnan(cents)) return 0;
  // 2^63 is exactly representable; anything at or beyond it is out of range.
  constexpr double kLimit = 9'223'372'036'854'775'808.0;
  // The cast below is undefined beyond the 64-bit range, so larger values are held at its ends.
  if (cents >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (cents <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(cents);
}

}  // namespace tavoro::etims
