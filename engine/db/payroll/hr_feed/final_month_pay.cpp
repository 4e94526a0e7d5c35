#include "db/payroll/hr_feed/final_month_pay.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/hr_feed/daily_pay_changes.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kWeekDays = 7;

struct RunPeriod {
  std::string start{};
  std::string end{};
};

// The periods of the live regular runs of the frequency with a line of the
// employee that reach into the final period, by first day.
core::Result<std::vector<RunPeriod>> covering_run_periods(BooksContext& books,
                                                          const HrEmployeeView& view,
                                                          std::string_view first,
                                                          std::string_view last) {
  const std::string frequency(kPayFrequencyWords[static_cast<std::size_t>(view.frequency)]);
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.period_start,r.period_end FROM payroll_runs r CROSS JOIN payroll_lines l ON "
      "l.run_id=r.id AND l.employee_id=? WHERE r.frequency=? AND r.kind='regular' AND "
      "r.status<>'discarded' AND r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND "
      "r.period_start<=? AND r.period_end>=? ORDER BY r.period_start,r.id",
      {view.id, frequency, std::string(last), std::string(first)}));
  std::vector<RunPeriod> periods;
  periods.reserve(rows.size());
  for (const RowMap& row : rows) {
    std::string start = TAVORO_TRY(row_string(row, "period_start"));
    std::string end = TAVORO_TRY(row_string(row, "period_end"));
    periods.push_back(RunPeriod{.start = std::move(start), .end = std::move(end)});
  }
  return periods;
}

// The first day of a pay week of the frequency as the books' runs have set
// them out (any regular run's, standing or not), so that days no run covers
// are shared over the weeks a run of them would hold; none when no run of the
// frequency was ever made.
core::Result<std::optional<std::string>> pay_week_start(BooksContext& books,
                                                        const HrEmployeeView& view) {
  const std::string frequency(kPayFrequencyWords[static_cast<std::size_t>(view.frequency)]);
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT period_start FROM payroll_runs WHERE frequency=? AND kind='regular' ORDER BY "
      "period_start DESC,id DESC LIMIT 1",
      {SqlValue(frequency)}));
  if (!row) return std::nullopt;
  std::string start = TAVORO_TRY(row_string(*row, "period_start"));
  return start;
}

// Collects the pieces of the final period, each a pay period and its days in it.
class Pieces {
 public:
  void add(const std::string& start, const std::string& end, const std::string& first,
           const std::string& last) {
    pieces_.push_back(FinalPeriodPiece{.start = start, .end = end, .first = first, .last = last});
  }

  // Adds the days from `from` to `to` that no run covers, as the seven-day
  // periods starting on `week_start`'s weekday, or on `from`'s without one.
  core::Status add_uncovered(std::string from, const std::string& to,
                             const std::optional<std::string>& week_start) {
    if (from > to) return {};
    std::string start = from;
    if (week_start) {
      const std::int64_t since = TAVORO_TRY(core::days_between(*week_start, from));
      const std::int64_t into = ((since % kWeekDays) + kWeekDays) % kWeekDays;
      start = TAVORO_TRY(core::add_days(from, -into));
    }
    while (start <= to) {
      const std::string end = TAVORO_TRY(core::add_days(start, kWeekDays - 1));
      add(start, end, std::max(start, from), std::min(end, to));
      start = TAVORO_TRY(core::add_days(end, 1));
    }
    return {};
  }

  std::vector<FinalPeriodPiece> take() { return std::move(pieces_); }

 private:
  std::vector<FinalPeriodPiece> pieces_{};
};

core::Result<core::Amount> owed_for_period(BooksContext& books, const HrEmployeeView& view,
                                           const std::vector<HrPayEvent>& events,
                                           const std::string& first, const std::string& last) {
  const std::vector<FinalPeriodPiece> pieces =
      TAVORO_TRY(final_period_pieces(books, view, first, last));
  core::Amount total = 0;
  for (const FinalPeriodPiece& piece : pieces) {
    const core::Amount worth = TAVORO_TRY(
        run_days_worth(books, view, events, piece.start, piece.end, piece.first, piece.last));
    total = TAVORO_TRY(money_add(total, worth));
  }
  return total;
}

// What a stored line paid for the final period's days: its basic amount less
// the worth of its days before the period, when its run reaches back past it.
core::Result<core::Amount> line_pay_in_period(BooksContext& books, const HrEmployeeView& view,
                                              const std::vector<HrPayEvent>& events,
                                              const std::string& period_first, const RowMap& row) {
  const std::string text = TAVORO_TRY(row_string(row, "data_json"));
  const std::string start = TAVORO_TRY(row_string(row, "period_start"));
  const std::string end = TAVORO_TRY(row_string(row, "period_end"));
  const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
  const std::string before = TAVORO_TRY(core::add_days(period_first, -1));
  const core::Amount earlier = TAVORO_TRY(
      run_days_worth(books, view, events, start, end, std::max(start, view.spell_start), before));
  // A daily line that paid its days by the day pays its changes of pay as items.
  const core::Amount changes = TAVORO_TRY(pay_change_total(line.input.items));
  const core::Amount basic = TAVORO_TRY(money_add(line.basic_amount, changes));
  return std::max<core::Amount>(basic - earlier, 0);
}

core::Status add_paid(BooksContext& books, const HrEmployeeView& view,
                      const std::vector<HrPayEvent>& events, FinalPeriodPay& account) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.id,l.data_json,r.period_start,r.period_end FROM payroll_runs r CROSS JOIN "
      "payroll_lines l ON l.run_id=r.id AND l.employee_id=? WHERE " TAVORO_RUN_STANDING
      " AND l.removed_at IS NULL AND r.period_start<=? AND "
      "r.period_end>=? ORDER BY r.period_start,r.id,l.id",
      {view.id, account.last, account.first}));
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    const core::Amount in_period =
        TAVORO_TRY(line_pay_in_period(books, view, events, account.first, row));
    account.paid = TAVORO_TRY(money_add(account.paid, in_period));
    account.paid_line_ids.push_back(std::move(id));
  }
  return {};
}

}  // namespace

std::uint32_t days_marked_worked(const std::vector<HrAttendanceDay>& marks, std::string_view first,
                                 std::string_view last) {
  std::uint32_t milli = 0;
  for (const HrAttendanceDay& day : marks) {
    if (day.date < first || day.date > last) continue;
    if (day.status == "present") milli += 1000;
    if (day.status == "half") milli += 500;
  }
  return milli;
}

core::Result<std::string> final_period_first(const HrEmployeeView& view,
                                             std::string_view last_day) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(last_day));
  const std::string month_first =
      core::format_date({.year = day.year, .month = day.month, .day = 1});
  return std::max(month_first, view.spell_start);
}

core::Result<std::vector<FinalPeriodPiece>> final_period_pieces(BooksContext& books,
                                                                const HrEmployeeView& view,
                                                                const std::string& first,
                                                                const std::string& last) {
  Pieces pieces;
  if (last < first) return pieces.take();
  if (view.frequency == PayFrequency::Monthly || view.frequency == PayFrequency::AdHoc) {
    const core::CalendarDay day = TAVORO_TRY(core::date_from_text(last));
    const std::string month_first =
        core::format_date({.year = day.year, .month = day.month, .day = 1});
    const std::string month_end = core::format_date(
        {.year = day.year, .month = day.month, .day = core::days_in_month(day.year, day.month)});
    pieces.add(month_first, month_end, first, last);
    return pieces.take();
  }
  const std::vector<RunPeriod> runs = TAVORO_TRY(covering_run_periods(books, view, first, last));
  const std::optional<std::string> week_start = TAVORO_TRY(pay_week_start(books, view));
  std::string cursor = first;
  for (const RunPeriod& run : runs) {
    if (cursor < run.start) {
      const std::string before = TAVORO_TRY(core::add_days(run.start, -1));
      TAVORO_TRY(pieces.add_uncovered(cursor, before, week_start));
      cursor = run.start;
    }
    if (run.end < cursor) continue;
    pieces.add(run.start, run.end, cursor, std::min(run.end, last));
    cursor = TAVORO_TRY(core::add_days(run.end, 1));
  }
  TAVORO_TRY(pieces.add_uncovered(cursor, last, week_start));
  return pieces.take();
}

core::Result<core::Amount> run_days_worth(BooksContext& books, const HrEmployeeView& view,
                                          const std::vector<HrPayEvent>& events,
                                          std::string_view period_start,
                                          std::string_view period_end, const std::string& first,
                                          const std::string& last) {
  if (last < first) return core::Amount{0};
  if (view.frequency == PayFrequency::Daily) {
    const std::vector<HrAttendanceDay> marks = TAVORO_TRY(
        hr_pay_sources().attendance_days_between(books, view.id, period_start, period_end));
    // Each day at the day's rate in force then: a pay change inside the final
    // period moves only the days from its date on.
    core::Amount total = 0;
    std::string from = first;
    while (from <= last) {
      const core::Amount rate = basic_pay_on(view.basic_pay, events, from);
      std::string to = from;
      while (true) {
        const std::string next = TAVORO_TRY(core::add_days(to, 1));
        if (next > last || basic_pay_on(view.basic_pay, events, next) != rate) break;
        to = next;
      }
      std::uint32_t units = 0;
      if (marks.empty()) {
        units = TAVORO_TRY(daily_run_units(from, to));
      } else {
        units = days_marked_worked(marks, from, to);
      }
      const core::Amount worth = TAVORO_TRY(payroll_round_units(rate, units));
      total = TAVORO_TRY(money_add(total, worth));
      from = TAVORO_TRY(core::add_days(to, 1));
    }
    return total;
  }
  const std::vector<PaySegment> segments =
      TAVORO_TRY(period_pay_segments(books, view, events, period_start, period_end));
  return period_days_pay(books, view, segments, period_start, period_end, first, last);
}

core::Result<FinalPeriodPay> final_period_pay(BooksContext& books, const HrEmployeeView& view,
                                              std::string_view last_day) {
  FinalPeriodPay account;
  account.first = TAVORO_TRY(final_period_first(view, last_day));
  account.last = std::string(last_day);
  if (account.last < account.first) return account;
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr_pay_sources().pay_history(books, view.id));
  account.owed = TAVORO_TRY(owed_for_period(books, view, events, account.first, account.last));
  TAVORO_TRY(add_paid(books, view, events, account));
  return account;
}

core::Result<core::Amount> final_period_left_to_runs(
    BooksContext& books, const HrEmployeeView& view, std::string_view last_day,
    const std::vector<std::string>& found_line_ids) {
  if (found_line_ids.empty()) return core::Amount{0};
  const std::string first = TAVORO_TRY(final_period_first(view, last_day));
  const std::vector<HrPayEvent> events = TAVORO_TRY(hr_pay_sources().pay_history(books, view.id));
  core::Json ids = core::Json::array();
  for (const std::string& id : found_line_ids) ids.push_back(id);
  const std::string ids_text = TAVORO_TRY(compact_json_text(ids));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.data_json,r.period_start,r.period_end FROM payroll_lines l JOIN payroll_runs r ON "
      "r.id=l.run_id WHERE l.employee_id=? AND l.id IN (SELECT value FROM json_each(?))",
      {view.id, ids_text}));
  core::Amount found = 0;
  for (const RowMap& row : rows) {
    const core::Amount in_period = TAVORO_TRY(line_pay_in_period(books, view, events, first, row));
    found = TAVORO_TRY(money_add(found, in_period));
  }
  FinalPeriodPay standing{.first = first, .last = std::string(last_day)};
  TAVORO_TRY(add_paid(books, view, events, standing));
  return std::max<core::Amount>(found - standing.paid, 0);
}

}  // namespace tavoro::db
