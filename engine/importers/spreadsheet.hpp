// The two workbook formats behind read_spreadsheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

// Cells of all sheets of one workbook, padding included.
inline constexpr std::size_t kMaxSheetCells = 4'000'000;
// Sheets of one workbook: each is read from its own place in the file.
inline constexpr std::size_t kMaxSheets = 256;

Result<std::vector<Sheet>> read_xlsx(std::span<const std::uint8_t> bytes);
Result<std::vector<Sheet>> read_xls(std::span<const std::uint8_t> bytes);

}  // namespace tavoro::importers
