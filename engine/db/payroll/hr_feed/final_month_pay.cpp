#include "db/payroll/hr_feed/final_month_pay.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kWeekDays = 7;

struct RunPeriod {
  std::string period{};
  std::string start{};
  std::string end{};
};

// The periods of the live regular weekly runs with a line of the employee
// that reach into the month up to the last day, by first day.
core::Result<std::vector<RunPeriod>> weekly_run_periods(BooksContext& books,
                                                        std::string_view employee_id,
                                                        std::string_view month_first,
                                                        std::string_view last_day) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.period,r.period_start,r.period_end FROM payroll_runs r CROSS JOIN payroll_lines "
      "l ON l.run_id=r.id AND l.employee_id=? WHERE r.frequency='weekly' AND r.kind='regular' "
      "AND r.status<>'discarded' AND r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND "
      "r.period_start<=? AND r.period_end>=? ORDER BY r.period_start,r.id",
      {std::string(employee_id), std::string(last_day), std::string(month_first)}));
  std::vector<RunPeriod> periods;
  periods.reserve(rows.size());
  for (const RowMap& row : rows) {
    std::string period = TAVORO_TRY(row_string(row, "period"));
    std::string start = TAVORO_TRY(row_string(row, "period_start"));
    std::string end = TAVORO_TRY(row_string(row, "period_end"));
    periods.push_back(
        RunPeriod{.period = std::move(period), .start = std::move(start), .end = std::move(end)});
  }
  return periods;
}

class MonthPay {
 public:
  MonthPay(BooksContext& books, const HrEmployeeView& view, std::string_view last_day)
      : books_(books), view_(view), last_day_(last_day) {}

  core::Status load_history() {
    events_ = TAVORO_TRY(hr_pay_sources().pay_history(books_, view_.id));
    return {};
  }

  // Adds the worth of the period's days of the spell up to `to`.
  core::Status add(const std::string& start, const std::string& end, const std::string& to) {
    const std::string first = std::max(start, view_.spell_start);
    const std::string last = std::min({end, to, last_day_});
    if (last < first) return {};
    const std::vector<PaySegment> segments =
        TAVORO_TRY(period_pay_segments(books_, view_, events_, start, end));
    const core::Amount worth =
        TAVORO_TRY(period_days_pay(books_, view_, segments, start, end, first, last));
    total_ = TAVORO_TRY(money_add(total_, worth));
    return {};
  }

  // Adds the days from `from` to `to` that no run covers, as seven-day periods.
  core::Status add_uncovered(std::string from, const std::string& to) {
    while (from <= to) {
      const std::string end = TAVORO_TRY(core::add_days(from, kWeekDays - 1));
      TAVORO_TRY(add(from, end, to));
      from = TAVORO_TRY(core::add_days(end, 1));
    }
    return {};
  }

  core::Amount total() const { return total_; }

 private:
  BooksContext& books_;
  const HrEmployeeView& view_;
  std::string last_day_;
  std::vector<HrPayEvent> events_{};
  core::Amount total_ = 0;
};

}  // namespace

core::Result<core::Amount> final_month_basic_pay(BooksContext& books, const HrEmployeeView& view,
                                                 std::string_view last_day) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(last_day));
  const std::string month_first =
      core::format_date({.year = day.year, .month = day.month, .day = 1});
  const std::string month_end = core::format_date(
      {.year = day.year, .month = day.month, .day = core::days_in_month(day.year, day.month)});
  const std::string month = month_first.substr(0, 7);
  MonthPay pay(books, view, last_day);
  TAVORO_TRY(pay.load_history());
  switch (view.frequency) {
    case PayFrequency::Monthly:
    case PayFrequency::AdHoc:
      TAVORO_TRY(pay.add(month_first, month_end, month_end));
      return pay.total();
    case PayFrequency::Weekly:
      break;
    case PayFrequency::Daily:
      return std::unexpected(core::storage_error());
  }
  const std::vector<RunPeriod> runs =
      TAVORO_TRY(weekly_run_periods(books, view.id, month_first, last_day));
  std::string cursor = month_first;
  for (const RunPeriod& run : runs) {
    if (cursor < run.start) {
      const std::string before = TAVORO_TRY(core::add_days(run.start, -1));
      TAVORO_TRY(pay.add_uncovered(cursor, before));
    }
    if (run.period == month) TAVORO_TRY(pay.add(run.start, run.end, run.end));
    const std::string after = TAVORO_TRY(core::add_days(run.end, 1));
    cursor = std::max(cursor, after);
  }
  TAVORO_TRY(pay.add_uncovered(cursor, std::string(last_day)));
  return pay.total();
}

}  // namespace tavoro::db
