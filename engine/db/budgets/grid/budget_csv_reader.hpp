// The records of a budget grid: RFC 4180 text read into cells as they stand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::db {

using BudgetCsvRecord = std::vector<std::string>;

inline constexpr std::size_t kMostBudgetCsvRecords = 10'000;  // data records
inline constexpr std::size_t kMostBudgetCsvCells = 64;
inline constexpr std::size_t kMostBudgetCsvCellBytes = 1'048'576;

// Records ended by CR LF, LF or CR, a leading byte-order mark skipped and empty
// lines dropped. Quoted cells may hold commas, quotes (doubled) and line breaks.
// INVALID_INPUT "CSV exceeds the row, column or cell limit", "Unclosed CSV
// quote" or "Invalid CSV quoting".
core::Result<std::vector<BudgetCsvRecord>> read_budget_csv(std::string_view text);

}  // namespace tavoro::db
