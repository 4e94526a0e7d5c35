// What a typed search text becomes in a query: a LIKE pattern that finds the
// text literally anywhere in a field, and, when the text reads as a plain
// decimal amount, that amount in minor units.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/money.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxSearchTextBytes = 4'096;

// The text with "\", "%" and "_" escaped by a backslash, between two "%"; for
// use with LIKE ? ESCAPE '\'. The caller trims the text first.
std::string like_pattern(std::string_view text);

// The trimmed text without its commas read as a decimal number: an optional
// "+", digits with at most one ".", at least one digit. A value from 0 to
// 90,071,992,547,409 gives that value × 100 rounded half away from zero;
// anything else (a sign "-", an exponent, letters, a larger value) gives none.
// Worked in decimal digits, never in floating point.
std::optional<core::Amount> search_amount(std::string_view trimmed);

}  // namespace tavoro::db
