// The trial balance, profit and loss and balance sheet over a period's
// balances and the chart, for the whole filter and for each split column.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/report_rows.hpp"
#include "db/base/books_context.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {

enum class LedgerStatement : std::uint8_t { TrialBalance, ProfitAndLoss, BalanceSheet };

// Every account, archived ones included, ordered by code: the chart as the
// statement builders take it.
core::Result<std::vector<core::ReportAccount>> report_chart(BooksContext& books);

// {total, columns} of the statement. The balance sheet takes the period from
// the first date the books accept to its as-at date. A failure in any column
// fails the whole report.
core::Result<core::Json> ledger_statement(BooksContext& books, LedgerStatement statement,
                                          const LedgerPeriod& period,
                                          const DimensionReportOptions& options);

}  // namespace tavoro::db
