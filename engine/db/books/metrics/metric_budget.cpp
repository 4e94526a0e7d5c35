// Reading stored budget versions and sharing their monthly lines over a range:
// a line fully inside the range counts whole, one partly inside by its days
// (rounded half away from zero).
#include "db/books/metrics/metric_budget.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// Turns the JSON in the budgets table into StoredBudget values and spreads their monthly lines
// over a date range as one sum per income or expense account. The field tables drive the JSON
// reading in budget_of_text, which read_budget_versions calls for each row. budgeted_amounts
// groups one budget's lines by account, then walks the chart and asks line_share for each line's
// part. That part rests on budget_month_period, which turns a month label into real dates. Nothing
// is kept between calls, and the first failure ends the read.
inline constexpr auto as_budget_status = core::as_word<BudgetStatus, kBudgetStatusWords>;

// The quoted names are the keys in the stored JSON, so changing one changes which stored data can
// be read, while a C++ member can be renamed freely.
constexpr auto record_fields(core::RecordTag<StoredBudgetLine>) {
  using L = StoredBudgetLine;
  return core::fields(core::member<&L::account_id, core::as_text>("accountId"),
                      core::member<&L::month, core::as_text>("month"),
                      core::member<&L::branch, core::as_text>("branch"),
                      core::member<&L::amount, core::as_amount>("amount"));
}

constexpr auto record_fields(core::RecordTag<StoredBudget>) {
  using B = StoredBudget;
  return core::fields(
      core::member<&B::id, core::as_text>("id"),
      core::member<&B::family_id, core::as_text>("familyId"),
      core::member<&B::name, core::as_text>("name"),
      core::member<&B::year, core::as_int<std::int32_t>>("year"),
      core::member<&B::version, core::as_int<std::uint32_t>>("version"),
      core::member<&B::version_series, core::as_text>("versionSeries"),
      core::member<&B::approval_epoch, core::as_int<std::uint32_t>>("approvalEpoch"),
      core::member<&B::status, as_budget_status>("status"),
      core::member<&B::fiscal_start, core::as_text>("fiscalStart"),
      core::member<&B::lines, core::as_list<core::as_record<StoredBudgetLine>>>("lines"),
      core::member<&B::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kMonthChars = 7;
// Skips the "MM-" of MM-DD.
constexpr std::size_t kFiscalDayOffset = 3;
// Nine digits give at most 999,999,999, so the sum built in fiscal_day cannot overflow 32 bits.
constexpr std::size_t kMaxDayDigits = 9;

core::Result<StoredBudget> budget_of_text(std::string_view text) {
  const core::Json parsed = core::parse_json(text);
  if (parsed.is_discarded()) return std::unexpected(core::storage_error());
  auto budget = core::read_record<StoredBudget>(parsed);
  // The reader's own error is replaced, because a bad record here comes from the store and not
  // from the caller's input.
  if (!budget) return std::unexpected(core::storage_error());
  return std::move(*budget);
}

// The DD of MM-DD as a number; a stored start that has none is damage.
core::Result<std::uint32_t> fiscal_day(std::string_view fiscal_start) {
  if (fiscal_start.size() < 2) return std::unexpected(core::storage_error());
  // The length is tested before substr, which throws when its start lies past the end of the text.
  // "04-15" gives "15" and then 15.
  const std::string_view digits =
      fiscal_start.size() > kFiscalDayOffset ? fiscal_start.substr(kFiscalDayOffset) : "";
  if (digits.empty() || digits.size() > kMaxDayDigits)
    return std::unexpected(core::storage_error());
  std::uint32_t day = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(core::storage_error());
    day = day * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return day;
}

// Adding "-01" hands the check of year and month to the date parser: "2024-04" is read as
// 2024-04-01.
core::Result<core::CalendarDay> month_first_day(std::string_view month) {
  if (month.size() != kMonthChars) {
    return std::unexpected(core::invalid_input("Use a month in YYYY-MM format"));
  }
  const std::string first = TAVORO_TRY(core::parse_iso_date(std::string(month) + "-01"));
  return core::date_from_text(first);
}

// The share of a line's amount that falls inside from..to.
core::Result<core::Amount> line_share(const StoredBudgetLine& line, std::string_view fiscal_start,
                                      std::string_view from, std::string_view to) {
  const auto [start, end] = TAVORO_TRY(budget_month_period(fiscal_start, line.month));
  // ISO dates sort as text in date order, so the later start and the earlier end bound the overlap
  // without parsing.
  const std::string_view overlap_start = std::max(std::string_view(start), from);
  const std::string_view overlap_end = std::min(std::string_view(end), to);
  if (overlap_start > overlap_end) return core::Amount{0};
  const std::int64_t overlap_span = TAVORO_TRY(core::days_between(overlap_start, overlap_end));
  // Both ends count, hence the one added to the difference. For 3000 in a month of 1 to 30 April
  // and a range from 16 April to 10 May, 15 of 30 days overlap and the share is 1500.
  const std::int64_t overlap_days = overlap_span + 1;
  const std::int64_t month_span = TAVORO_TRY(core::days_between(start, end));
  const std::int64_t month_days = month_span + 1;
  // The product is formed in the wide type, since amount times days may pass the range of an
  // amount; safe_amount checks the result on the way back.
  const core::Wide share =
      TAVORO_TRY(core::rate_fraction(core::Wide{line.amount} * overlap_days, month_days));
  return core::safe_amount(share);
}

// Without a branch asked for, lines of every branch and of none count. With one, a line that has
// no branch does not match.
bool branch_matches(const StoredBudgetLine& line, const std::optional<std::string>& branch) {
  return !branch || line.branch == branch;
}

}  // namespace

core::Result<std::vector<StoredBudget>> read_budget_versions(BooksContext& books) {
  std::vector<StoredBudget> budgets;
  const RowHandler read = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view data = TAVORO_TRY(row_str(row, "data"));
    // One unreadable row fails the whole read, so callers get the full set of versions or an
    // error.
    StoredBudget budget = TAVORO_TRY(budget_of_text(data));
    budgets.push_back(std::move(budget));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, "SELECT data FROM budgets ORDER BY id", {}, read));
  return budgets;
}

core::Result<std::pair<std::string, std::string>> budget_month_period(std::string_view fiscal_start,
                                                                      std::string_view month) {
  const std::uint32_t day = TAVORO_TRY(fiscal_day(fiscal_start));
  const core::CalendarDay first = TAVORO_TRY(month_first_day(month));
  const bool december = first.month == 12;
  const std::int64_t next_year = first.year + (december ? 1 : 0);
  const std::uint32_t next_month = december ? 1 : first.month + 1;
  // The end is worked out from the next month's start, so December of the last supported year has
  // no period.
  if (next_year > core::kLastDateYear) return std::unexpected(core::invalid_input("Invalid month"));
  std::string start = TAVORO_TRY(core::clamped_date(first.year, first.month, day));
  const std::string next_start = TAVORO_TRY(core::clamped_date(next_year, next_month, day));
  // Ending the day before the next start keeps neighbouring months free of gaps and overlaps, even
  // when the day is clamped. A fiscal start of 01-31 makes February 2024 run from 29 February to
  // 30 March.
  std::string end = TAVORO_TRY(core::add_days(next_start, -1));
  return std::pair{std::move(start), std::move(end)};
}

core::Result<std::vector<BudgetedAmount>> budgeted_amounts(
    BooksContext& books, const StoredBudget& budget, std::string_view from, std::string_view to,
    const std::optional<std::string>& branch) {
  // Keys and pointers refer into budget.lines, so the budget must stay unchanged while the map is
  // in use.
  std::map<std::string_view, std::vector<const StoredBudgetLine*>> lines_by_account;
  for (const StoredBudgetLine& line : budget.lines) {
    if (branch_matches(line, branch)) lines_by_account[line.account_id].push_back(&line);
  }
  std::vector<BudgetedAmount> rows;
  const RowHandler add_row = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view type = TAVORO_TRY(row_str(row, "type"));
    BudgetedAmount amount{std::string(id), std::string(type), 0};
    const auto found = lines_by_account.find(amount.account_id);
    // An account without lines keeps a budget of 0 and still gets its row. Lines whose account is
    // not among the income and expense accounts read here are left out.
    if (found != lines_by_account.end()) {
      for (const StoredBudgetLine* line : found->second) {
        const core::Amount share = TAVORO_TRY(line_share(*line, budget.fiscal_start, from, to));
        amount.budget = TAVORO_TRY(core::add_amounts(amount.budget, share));
      }
    }
    rows.push_back(std::move(amount));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id,type FROM accounts WHERE type IN ('income','expense') "
                            "ORDER BY CASE type WHEN 'income' THEN 0 ELSE 1 END,code,rowid",
                            {}, add_row));
  return rows;
}

}  // namespace tavoro::db
