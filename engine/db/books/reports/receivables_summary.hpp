// What customers owe as at a date for the home screen: the open amount of the
// issued invoices, how much is overdue and how much falls due within a
// horizon, how many customers owe, the credit customers hold, narrowed by a
// dimension filter and, when asked, split by one kind of dimension.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/query_records.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

inline constexpr std::uint32_t kMaxDueWithinDays = 366;

// {asAt, outstanding, credit, customers, overdue, overdueCount, dueSoon,
// dueSoonCount, due: [{date, count, amount}], byDimension: [{dimension, value:
// {outstanding, overdue}}]}. A horizon over 366 days is refused ("Choose a due
// horizon from 0 to 366 days").
core::Result<core::Json> receivables_summary(BooksContext& books,
                                             const ReceivablesSummaryQuery& query,
                                             const DimensionReportOptions& options);

}  // namespace tavoro::db
