/*
 * Cuts decimal text into views of the caller's characters, which must outlive the parts.
 */
#include "core/decimal_text.hpp"

#include <algorithm>

namespace tavoro::core {

DecimalText split_decimal_text(std::string_view text) {
  DecimalText parts;
  parts.negative = text.starts_with('-');
  if (parts.negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  parts.has_point = point != std::string_view::npos;
  // Without a point, npos as the length takes everything: "-12" gives whole "12".
  parts.whole = text.substr(0, point);
  if (parts.has_point) parts.fraction = text.substr(point + 1);
  return parts;
}

bool all_ascii_digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tavoro::core
