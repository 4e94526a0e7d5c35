// CSV text from rows of cells, each cell made safe for spreadsheets; used by the
// CSV exports of the books, tax, sales and payroll commands.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace tavoro::core {

// Cells joined with "," and rows with CR LF, no line break after the last row.
// A cell in one of `number_columns` (0-based positions) may stay a plain signed
// number; the first cell csv_safe_cell refuses ends the writing with its
// error.
Result<std::string> write_csv_rows(std::span<const std::vector<std::string>> rows,
                                   std::span<const std::size_t> number_columns);

}  // namespace tavoro::core
