// One cell of a CSV export, made safe to open in a spreadsheet: texts that would
// run as formulas get a leading apostrophe, and RFC 4180 quoting where needed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxCsvCellBytes = 1'048'576;

// The cell's text as it is to be written. With numbers_pass, a plain decimal
// number ("-12.50") is written as it is even though it starts with "-".
// INVALID_INPUT (too large) over 1 MiB.
Result<std::string> csv_safe_cell(std::string_view text, bool numbers_pass);

// An optional "-", digits, and optionally "." followed by digits: a number a
// spreadsheet reads as one, which no formula guard needs to touch.
bool is_plain_csv_number(std::string_view text);

}  // namespace tavoro::core
