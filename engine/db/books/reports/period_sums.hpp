// The signed sum of an account, or of its tag combinations, over a period, as
// SQL every ledger read shares: the whole months of the period from the
// month-end running balances (one look-up at the month end before them and one
// at their last), the days left at either end from the daily tables. A report
// then costs a few look-ups per account and at most a month of daily rows at
// each end, however many years the period spans.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {

struct DayRange {
  std::string from;
  std::string to;
};

// Months are "YYYY-MM": the movement of the months after `after` up to and
// including `through`.
struct MonthRange {
  std::string after;
  std::string through;
};

// A period as the stored totals answer it. Empty when the period ends before it
// starts; dates that are not calendar days are all read from the daily tables,
// which compare them as text.
struct PeriodCut {
  std::optional<MonthRange> months;
  std::vector<DayRange> days;  // at most two, neither overlapping the months

  bool empty() const { return !months && days.empty(); }
};
PeriodCut cut_period(const LedgerPeriod& period);

// An SQL expression: the signed sum over the cut of the account whose id is
// the SQL expression `account_id` (a column of the caller's statement or a
// parameter), never null. Its values are appended to `params`.
std::string account_sum_sql(const PeriodCut& cut, std::string_view account_id,
                            std::vector<SqlValue>& params);

// Which combinations an account's rows come from, and what the rows carry.
struct CombinationScope {
  DimensionFilter filter;
  std::optional<SplitColumn> column;      // only the combinations of this split column
  std::optional<DimensionKind> split_by;  // the second column is this kind's id ('' without)
  std::optional<std::string> account_id;  // one account, or every account of the chart
};

// A statement whose rows (account_id, dimension_id, signed) add up, per
// account and dimension id, to the movement over the cut of the combinations
// in scope, in account id order; an account may give several rows for one
// dimension id, and rows of nothing. Empty text when the cut is empty. The
// whole months of a scope whose filter, split column and split name one kind
// at most come from the running balances by tag, a few look-ups per account
// whatever combinations the other kinds make; those of a scope naming more
// come from the combinations that moved in them.
std::string combination_rows_sql(const PeriodCut& cut, const CombinationScope& scope,
                                 std::vector<SqlValue>& params);

// The sum a statement of one integer value answers, held to the safe range
// (INVALID_AMOUNT); STORAGE_ERROR for any other value.
core::Result<core::Amount> stored_sum(BooksContext& books, const std::string& sql,
                                      const std::vector<SqlValue>& params);

// One account's signed movement over the cut: of every line without a filter
// or split column, else of the combinations they keep. Nought for an empty
// cut; INVALID_AMOUNT past the safe range.
core::Result<core::Amount> account_movement(
    BooksContext& books, const PeriodCut& cut, std::string_view account_id,
    const DimensionFilter& filter, const std::optional<SplitColumn>& column = std::nullopt);

}  // namespace tavoro::db
