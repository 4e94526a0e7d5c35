// The small reader of people-data CSV imports (employees, staff requests): the
// text as rows of cells under a 1 MB limit, a cell found by its column's
// header, and amounts in shillings as people type them. Its limits and words
// are its own; the switching imports read through the larger shared reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostImportCsvBytes = 1'048'576;
inline constexpr std::size_t kMostImportCellBytes = 65'536;
inline constexpr std::size_t kMostImportCells = 64;
inline constexpr std::size_t kMostImportRows = 10'000;

inline constexpr std::string_view kShillingAmountMessage =
    "Enter amounts in shillings, like 25000 or 25000.50";

using ImportRow = std::vector<std::string>;

// A row with its number as a spreadsheet shows it: blank lines count, and a
// quoted cell over several lines is still one row.
struct ImportLine {
  std::uint32_t row = 0;
  ImportRow cells;
};

// The rows in file order, blank lines and lines of commas left out; cells are
// neither trimmed nor interpreted. The first failure ends the read.
core::Result<std::vector<ImportLine>> read_import_csv(std::string_view text);

// The row's cell under the first header cell equal to the name, byte for byte;
// none when there is no such column or the cell is blank.
std::optional<std::string> find_csv_value(std::span<const std::string> header,
                                          std::span<const std::string> row,
                                          std::string_view column);

// "25,000.50" as 2,500,050 cents; a leading minus, commas anywhere, at most two
// decimals (a point needs one after it), 1 to 13 whole digits.
core::Result<core::Amount> parse_shilling_amount(std::string_view text);

}  // namespace tavoro::db
