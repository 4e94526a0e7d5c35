// Each account's net movement over a period from the totals the journal keeps
// (period_sums.hpp), narrowed by a dimension filter and split into dimension
// columns: the first step of every ledger statement and the body of `balances`.
// The daily range below serves reads that need each day's or month's rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {

struct DimensionalBalance {
  std::string account_id;
  core::Amount signed_amount = 0;     // debit positive
  std::vector<core::Amount> columns;  // one per split column; empty without a split
};

struct PeriodBalances {
  std::optional<SplitColumns> split;
  std::vector<DimensionalBalance> accounts;  // ascending account id
};

// The FROM clause of a read of daily totals: every account joined to its daily
// rows dated within the period and passing the filter, with ?1 the period's end
// and ?2 its start, the filter's values after them. Accounts drive the loop, so
// each account's rows are one range of the daily table's key (account, date)
// and come out in account order without a sort, whatever the period's length.
// Without a filter and without `by_dimension` the per-account table is read,
// which holds fewer rows for the same sums; otherwise the table by dimensions.
struct DailyRange {
  std::string from_clause;
  std::vector<SqlValue> params;
};
DailyRange daily_range(const LedgerPeriod& period, const DimensionFilter& filter,
                       bool by_dimension);

// The column of the daily table `d` that holds a kind's dimension id.
std::string_view daily_dimension_column(DimensionKind kind);

// Accounts whose movement (or, with a split, whose movement in some column) is
// not zero; given `ids`, of those accounts alone, each found by its key (with a
// filter or a split: INVALID_INPUT "Give the accounts' ids or a filter or a
// split, not both"). Every account id must read as a record id and every sum
// stay within the safe range (INVALID_AMOUNT).
core::Result<PeriodBalances> period_balances(
    BooksContext& books, const LedgerPeriod& period, const DimensionReportOptions& options,
    const std::optional<std::vector<std::string>>& ids = std::nullopt);

// [{accountId, signed, columns: [{dimension, value}]}].
core::Json serialize_period_balances(const PeriodBalances& balances);

}  // namespace tavoro::db
