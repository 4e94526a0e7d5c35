// Month by month over a run of calendar months ending with a given date: the
// money received into and paid out of the money accounts, and the income and
// expenses, narrowed by a dimension filter and split into dimension columns.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/query_records.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

inline constexpr std::int64_t kMaxReportMonths = 120;

// One element per month, oldest first: {month, moneyIn, moneyOut, income,
// expenses, columns}, months without movement included as zeros; each column's
// value is the same record without columns. Refused: months outside 1 to 120
// ("months must be between 1 and 120"), a run starting before the year 0100
// ("Date is outside the supported range"), a sum outside the safe range.
core::Result<core::Json> monthly_totals(BooksContext& books, const MonthlyTotalsInput& input,
                                        const DimensionReportOptions& options);

}  // namespace tavoro::db
