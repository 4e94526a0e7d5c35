// The one reader of comma-separated text that the engine's CSV imports share:
// RFC 4180 quoting, LF, CRLF or a lone CR ending a row, the leading apostrophe
// of the system's own formula-guarded cells undone, and fixed limits. It
// interprets no cell; each import checks and converts what it reads.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxCsvTextBytes = 4'194'304;
inline constexpr std::size_t kMaxCsvReadCellBytes = 65'536;
inline constexpr std::size_t kMaxCsvCells = 64;
inline constexpr std::size_t kMaxCsvRows = 10'000;

inline constexpr std::string_view kInvalidCsvQuoting = "Invalid CSV quoting";
inline constexpr std::string_view kCsvBeyondLimits = "CSV exceeds the row, column or cell limit";
inline constexpr std::string_view kUnclosedCsvQuote = "Unclosed CSV quote";

// Rows in text order, each its cells in column order, the header row first.
// Rows are neither padded nor cut and no cell is trimmed.
using CsvTable = std::vector<std::vector<std::string>>;

// The whole text, or INVALID_INPUT with the first failure met; byte-order
// marks at the start are skipped (after the length check).
Result<CsvTable> parse_csv(std::string_view text);

// A cell as read: one leading apostrophe dropped when a formula-like
// character (or another apostrophe) follows it.
std::string finish_csv_cell(std::string cell);

// White space trimmed, lower case, spaces and hyphens as underscores.
std::string normalise_csv_header(std::string_view text);

// The leftmost header cell whose normal form is one of the (already normal)
// names.
std::optional<std::size_t> find_csv_column(std::span<const std::string> header,
                                           std::span<const std::string_view> names);

}  // namespace tavoro::core
