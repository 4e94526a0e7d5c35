/*
 * Splits a period into whole months, read from month-end running balances, and edge days, read
 * from daily sums, and adds both into one map keyed by account and month. month_spans decides the
 * split by asking whether any account moved in an edge month outside the period; if none did, the
 * month's balance already gives the right answer. add_whole_months and the edge loop in
 * account_month_totals then fill the map, and never for the same month, so nothing is counted
 * twice.
 */
#include "db/books/metrics/account_months.hpp"

#include <algorithm>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"

namespace tavoro::db {
namespace {

// Whether any account moved on a day the condition over `date` takes.
core::Result<bool> any_day(BooksContext& books, std::string_view condition, SqlParams params) {
  // INDEXED BY makes SQLite fail the statement if it cannot use that index, rather than scan the
  // table. The condition is pasted into the SQL, so values belong in `params`.
  return any_row(books,
                 "SELECT 1 FROM account_daily INDEXED BY account_daily_date WHERE " +
                     std::string(condition) + " LIMIT 1",
                 std::move(params));
}

// The month `shift` months after the given one (before it, for a shift below 0).
core::Result<std::string> shifted_month(std::string_view month, int shift) {
  const std::optional<std::uint32_t> count = core::month_count(month);
  if (!count) return std::unexpected(core::storage_error());
  // Counting in months carries over the year: 2024-01 shifted by -1 is 2023-12.
  return core::month_of_count(static_cast<std::uint32_t>(static_cast<int>(*count) + shift));
}

}  // namespace

core::Status add_to(AccountMonthSums& sums, std::string_view account, std::string_view month,
                    core::Amount amount) {
  core::Amount& sum = sums[AccountMonth(account, month)];
  // A new key starts at 0, so a movement of 0 still leaves an entry. When the addition fails the
  // old sum stays.
  sum = TAVORO_TRY(core::add_amounts(sum, amount));
  return {};
}

// The first and last day a month can hold, as texts that order around its days.
std::string first_of(std::string_view month) {
  return std::string(month) + "-01";
}
std::string past_end_of(std::string_view month) {
  // As text, 2024-02-32 sorts after 2024-02-29 and before 2024-03-01; it is a bound, never a real
  // date.
  return std::string(month) + "-32";
}

core::Result<bool> any_row(BooksContext& books, std::string_view sql, SqlParams params) {
  bool found = false;
  TAVORO_TRY(query_each_column_row(books.connection, sql, std::move(params),
                                   [&](const ColumnRow&) -> core::Result<RowFlow> {
                                     found = true;
                                     return RowFlow::Stop;
                                   }));
  return found;
}

core::Result<MonthSpans> month_spans(BooksContext& books, const ResolvedReadPeriod& period) {
  MonthSpans spans;
  const std::string end_month = period.to.substr(0, 7);
  // For a period to 2024-03-15 this looks from 2024-03-16 to the end of March, over every account
  // and not just the counted ones.
  const bool days_past_end =
      TAVORO_TRY(any_day(books, "date>? AND date<=?", {period.to, past_end_of(end_month)}));
  const bool end_whole = !days_past_end;
  std::optional<std::string> start_month;
  bool start_whole = true;
  if (period.from) {
    start_month = period.from->substr(0, 7);
    const bool days_before_start =
        TAVORO_TRY(any_day(books, "date>=? AND date<?", {first_of(*start_month), *period.from}));
    start_whole = !days_before_start;
  }
  // Start and end share a month that must be cut, so one edge covers it. Going on with 2024-03-05
  // to 2024-03-20 could give the edges 03-05 to 03-32 and 03-01 to 03-20, both reaching outside
  // the period.
  if (start_month && *start_month == end_month && !(start_whole && end_whole)) {
    spans.edges.emplace_back(*period.from, period.to);
    return spans;
  }
  if (start_month) {
    spans.first = TAVORO_TRY(shifted_month(*start_month, start_whole ? 0 : 1));
    if (!start_whole) spans.edges.emplace_back(*period.from, past_end_of(*start_month));
  }
  spans.last = TAVORO_TRY(shifted_month(end_month, end_whole ? 0 : -1));
  if (!end_whole) spans.edges.emplace_back(first_of(end_month), period.to);
  // From 2024-01-10 to 2024-02-20 with both months cut, first is 2024-02 and last 2024-01: no
  // whole month lies between, and an empty last says so.
  if (spans.first && *spans.first > *spans.last) spans.last.reset();
  return spans;
}

bool within(const MonthSpans& spans, std::string_view month) {
  return spans.last && month <= *spans.last && (!spans.first || month >= *spans.first);
}

// Each counted account's movement in each whole month of the period.
core::Status add_whole_months(BooksContext& books, const MonthSpans& spans, const TextSet& accounts,
                              AccountMonthSums& totals) {
  // The month has no lower bound: a month's movement is its balance less the one before, so
  // earlier rows must be read too. With balances of 500 in January and 800 in March, March moved
  // 300; without the January row it would show 800. The caller must make sure `last` is set.
  return month_movements(books,
                         "SELECT account_id,month,running FROM account_month_end WHERE month<=? "
                         "ORDER BY account_id,month",
                         {*spans.last}, 1,
                         [&](const std::vector<std::string_view>& key, std::string_view month,
                             core::Amount moved) -> core::Status {
                           if (!within(spans, month) || !accounts.contains(key[0])) return {};
                           return add_to(totals, key[0], month, moved);
                         });
}

// Each counted account's movement in each month of the period: the whole
// months from the month-end balances, the days at an edge from the daily
// sums.
core::Result<AccountMonthSums> account_month_totals(BooksContext& books,
                                                    const ResolvedReadPeriod& period,
                                                    const TextSet& accounts) {
  AccountMonthSums totals;
  const MonthSpans spans = TAVORO_TRY(month_spans(books, period));
  if (spans.last) TAVORO_TRY(add_whole_months(books, spans, accounts, totals));
  for (const auto& [from, to] : spans.edges) {
    TAVORO_TRY(query_each_column_row(
        books.connection,
        "SELECT account_id,date,signed FROM account_daily INDEXED BY account_daily_date WHERE "
        "date>=? AND date<=?",
        {from, to}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view account = TAVORO_TRY(row.text(0));
          if (!accounts.contains(account)) return RowFlow::Continue;
          const std::string_view date = TAVORO_TRY(row.text(1));
          const std::int64_t stored = TAVORO_TRY(row.integer(2));
          const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
          // The days of an edge fold into their month's key.
          TAVORO_TRY(add_to(totals, account, date.substr(0, 7), amount));
          return RowFlow::Continue;
        }));
  }
  return totals;
}

}  // namespace tavoro::db
