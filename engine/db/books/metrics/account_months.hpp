// Each account's movement by month over a period, read from what holds it
// rather than from the lines: the whole months from the month-end running
// balances (a row for each month an account moved, holding all its movement to
// that month's end), and only the days of an edge month that holds lines
// outside the period from the daily sums. A month at an edge with no such line
// is read whole.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/metrics/metric_shares.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

// An account's month (its id, then YYYY-MM), in that order.
using AccountMonth = std::pair<std::string, std::string>;
using AccountMonthSums = std::map<AccountMonth, core::Amount>;

core::Status add_to(AccountMonthSums& sums, std::string_view account, std::string_view month,
                    core::Amount amount);

// The first and last day a month can hold, as texts that order around its days.
std::string first_of(std::string_view month);
std::string past_end_of(std::string_view month);

// Whether the query gives a row.
core::Result<bool> any_row(BooksContext& books, std::string_view sql, SqlParams params);

// The period's whole months (from `first`, none for no start, to `last`) and
// the days outside them, read from the daily sums: the edge months that hold
// lines outside the period. A month at an edge that holds no such line is
// whole.
struct MonthSpans {
  std::optional<std::string> first;
  std::optional<std::string> last;  // none: no whole month
  std::vector<std::pair<std::string, std::string>> edges;
};

core::Result<MonthSpans> month_spans(BooksContext& books, const ResolvedReadPeriod& period);
bool within(const MonthSpans& spans, std::string_view month);

// Each account's movement in each month from its running balances at month
// ends, read in key order (`key_columns` before the month): a month's is its
// balance less the last before it. `each` takes the key's texts, the month
// and the movement.
template <class Each>
core::Status month_movements(BooksContext& books, const std::string& sql, SqlParams params,
                             int key_columns, Each&& each) {
  std::vector<std::string> key;
  std::vector<std::string_view> row_key(static_cast<std::size_t>(key_columns));
  core::Amount before = 0;
  return query_each_column_row(
      books.connection, sql, std::move(params), [&](const ColumnRow& row) -> core::Result<RowFlow> {
        for (int column = 0; column < key_columns; ++column) {
          row_key[static_cast<std::size_t>(column)] = TAVORO_TRY(row.text(column));
        }
        if (!std::ranges::equal(key, row_key)) {
          key.assign(row_key.begin(), row_key.end());
          before = 0;
        }
        const std::string_view month = TAVORO_TRY(row.text(key_columns));
        const std::int64_t stored = TAVORO_TRY(row.integer(key_columns + 1));
        const core::Amount running = TAVORO_TRY(core::safe_amount(stored));
        const core::Amount moved = TAVORO_TRY(core::add_amounts(running, -before));
        before = running;
        TAVORO_TRY(each(row_key, month, moved));
        return RowFlow::Continue;
      });
}

// Each counted account's movement in each whole month of the spans.
core::Status add_whole_months(BooksContext& books, const MonthSpans& spans, const TextSet& accounts,
                              AccountMonthSums& totals);

// Each counted account's movement in each month of the period.
core::Result<AccountMonthSums> account_month_totals(BooksContext& books,
                                                    const ResolvedReadPeriod& period,
                                                    const TextSet& accounts);

}  // namespace tavoro::db
