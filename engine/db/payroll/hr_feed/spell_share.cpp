#include "db/payroll/hr_feed/spell_share.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {
namespace {

constexpr int kMaxDailyRunDays = 64;

// Whether the spell starting on the date is a return after an earlier one.
core::Result<bool> rehired_on(BooksContext& books, std::string_view employee_id,
                              std::string_view date) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT 1 FROM employee_events e WHERE e.employee_id=? AND e.kind='rehire' AND "
                   "e.effective_date=? AND NOT EXISTS(SELECT 1 FROM employee_events x WHERE "
                   "x.reverses_id=e.id) LIMIT 1",
                   {SqlValue(std::string(employee_id)), SqlValue(std::string(date))}));
  return !std::holds_alternative<std::monostate>(found);
}

// Each counted day's basic pay from `first` to `last`, summed, and the
// counted days of the whole period, for a share on the given basis.
struct CountedDays {
  core::Wide paid = 0;
  std::uint32_t period_milli = 0;
};

core::Result<CountedDays> counted_days(const HrEmployeeView& view,
                                       std::span<const PaySegment> segments,
                                       const std::vector<std::string>& holidays, bool every_day,
                                       std::string_view period_start, std::string_view period_end,
                                       const std::string& first, const std::string& last) {
  CountedDays out;
  const std::vector<std::string> dates = TAVORO_TRY(core::dates_between(period_start, period_end));
  for (const std::string& date : dates) {
    if (!every_day) {
      const bool rest = TAVORO_TRY(is_rest_day(view.rest_days, date));
      if (rest || std::ranges::find(holidays, date) != holidays.end()) continue;
    }
    out.period_milli += 1000;
    if (date < first || date > last) continue;
    const auto segment = std::ranges::find_if(segments, [&](const PaySegment& one) {
      return one.start_date <= date && date <= one.end_date;
    });
    out.paid += segment == segments.end() ? segments.back().basic_pay : segment->basic_pay;
  }
  return out;
}

// The worth of the period's days from `first` to a day, by the rule the
// period's run pays them: a daily run each day at the pay in force on it.
struct DaysWorth {
  BooksContext& books;
  const HrEmployeeView& view;
  std::span<const PaySegment> segments;
  std::string_view period_start;
  std::string_view period_end;
  std::string first;
  std::vector<HrPayEvent> events{};  // a daily employee's pay history

  core::Result<core::Amount> to(const std::string& last) const {
    if (last < first) return core::Amount{0};
    if (view.frequency == PayFrequency::Daily) {
      return run_days_worth(books, view, events, period_start, period_end, first, last);
    }
    if (segments.empty()) return core::Amount{0};
    // What the final pay left to the runs is net of the days' attendance
    // deductions, as the line made again pays them.
    const core::Amount worth =
        TAVORO_TRY(period_days_pay(books, view, segments, period_start, period_end, first, last));
    const core::Amount absent = TAVORO_TRY(
        days_attendance_deduction(books, view, segments, period_start, period_end, first, last));
    return money_sub(worth, absent);
  }
};

// The last day of the period the run pays when a final pay holds its final
// period: the day before the final period, or as many of its days on from
// there, to the period's end, as what the final pay left to the runs pays.
// Those are the days a run the final pay counted paid, given back when that
// run was reversed, so the run made again pays what the final pay did not.
core::Result<std::string> last_day_left_to_run(const DaysWorth& worth,
                                               const FinalPeriodHeld& held) {
  std::string last = TAVORO_TRY(core::add_days(held.first, -1));
  if (held.left_to_runs <= 0) return last;
  const core::Amount before = TAVORO_TRY(worth.to(last));
  const core::Amount allowed = TAVORO_TRY(money_add(before, held.left_to_runs));
  while (last < worth.period_end) {
    const std::string next = TAVORO_TRY(core::add_days(last, 1));
    const core::Amount paid = TAVORO_TRY(worth.to(next));
    if (paid > allowed) break;
    last = next;
  }
  return last;
}

}  // namespace

core::Result<std::optional<FinalPeriodHeld>> final_period_held_elsewhere(
    BooksContext& books, const HrEmployeeView& view, std::string_view period_start,
    std::string_view period_end, std::string_view run_id) {
  if (!view.spell_end || *view.spell_end < period_start) return std::nullopt;
  std::string first = TAVORO_TRY(final_period_first(view, *view.spell_end));
  if (first > period_end) return std::nullopt;
  FinalPeriodHeld held{.first = std::move(first)};
  const std::optional<std::vector<std::string>> found =
      TAVORO_TRY(final_pay_found_lines(books, view.id, view.spell_end->substr(0, 7), run_id));
  if (!found) return std::nullopt;
  held.left_to_runs = TAVORO_TRY(final_period_left_to_runs(books, view, *view.spell_end, *found));
  held.recovers_paid_ahead = TAVORO_TRY(
      final_pay_recovers_paid_ahead(books, view.id, view.spell_end->substr(0, 7), run_id));
  return held;
}

core::Result<bool> final_period_closed_to_run(BooksContext& books, std::string_view employee_id,
                                              std::string_view period_start,
                                              std::string_view period_end,
                                              std::string_view run_id) {
  const bool held =
      TAVORO_TRY(final_pay_held_elsewhere(books, employee_id, period_start.substr(0, 7), run_id));
  if (!held) return false;
  const HrEmployeeView view = TAVORO_TRY(load_hr_employee(books, employee_id, period_end));
  // Rehired inside the period, or before it since the final pay: the days of
  // her new spell are owed as its own, whatever the old spell's final pay
  // settled.
  const bool spell_runs_on =
      view.spell_start <= period_end && (!view.spell_end || *view.spell_end >= period_end);
  if (spell_runs_on && view.spell_start > period_start) return false;
  if (spell_runs_on) {
    const bool rehired = TAVORO_TRY(rehired_on(books, view.id, view.spell_start));
    if (rehired) return false;
  }
  const std::optional<FinalPeriodHeld> left =
      TAVORO_TRY(final_period_held_elsewhere(books, view, period_start, period_end, run_id));
  return !left || left->left_to_runs <= 0;
}

core::Result<std::uint32_t> daily_run_units(std::string_view start, std::string_view end) {
  std::uint32_t units = 0;
  std::string day(start);
  for (int looked = 0; looked < kMaxDailyRunDays && day <= end; ++looked) {
    const int weekday = TAVORO_TRY(core::weekday_number(day));
    if (weekday != 0) units += 1000;
    day = TAVORO_TRY(core::add_days(day, 1));
  }
  return units;
}

core::Result<std::optional<SpellShare>> spell_share_of_period(
    BooksContext& books, const HrEmployeeView& view, std::span<const PaySegment> segments,
    std::string_view period_start, std::string_view period_end, std::string_view run_id) {
  const bool ends_inside =
      view.spell_end && *view.spell_end < period_end && *view.spell_end >= period_start;
  bool starts_inside = view.spell_start > period_start && view.spell_start <= period_end;
  if (starts_inside) starts_inside = TAVORO_TRY(rehired_on(books, view.id, view.spell_start));
  const std::optional<FinalPeriodHeld> held =
      TAVORO_TRY(final_period_held_elsewhere(books, view, period_start, period_end, run_id));
  if (!ends_inside && !starts_inside && !held) return std::nullopt;
  const std::string first = std::max(std::string(period_start), view.spell_start);
  std::string last = ends_inside ? *view.spell_end : std::string(period_end);
  if (held) {
    DaysWorth worth{.books = books,
                    .view = view,
                    .segments = segments,
                    .period_start = period_start,
                    .period_end = period_end,
                    .first = first};
    if (view.frequency == PayFrequency::Daily) {
      worth.events = TAVORO_TRY(hr_pay_sources().pay_history(books, view.id));
    }
    const std::string paid_to = TAVORO_TRY(last_day_left_to_run(worth, *held));
    // What the final pay left to the runs reaches past the last day only
    // where the final pay takes those days back as salary paid ahead.
    last = held->recovers_paid_ahead ? paid_to : std::min(last, paid_to);
  }
  if (view.frequency == PayFrequency::Daily) {
    if (period_start == period_end) return std::nullopt;
    std::uint32_t units = 0;
    if (first <= last) units = TAVORO_TRY(daily_run_units(first, last));
    return SpellShare{.units_milli = units, .first = first, .last = last};
  }
  if (segments.empty()) return std::nullopt;
  core::Amount basic = 0;
  if (first <= last) {
    basic =
        TAVORO_TRY(period_days_pay(books, view, segments, period_start, period_end, first, last));
  }
  return SpellShare{.basic_pay = basic, .first = first, .last = last};
}

core::Result<core::Amount> period_days_pay(BooksContext& books, const HrEmployeeView& view,
                                           std::span<const PaySegment> segments,
                                           std::string_view period_start,
                                           std::string_view period_end, const std::string& first,
                                           const std::string& last) {
  if (segments.empty()) return std::unexpected(core::storage_error());
  const std::vector<std::string> holidays =
      TAVORO_TRY(holidays_between(books, period_start, period_end));
  const bool every_day = view.settings.deduction_day_basis.value_or("") == "calendar_days_in_month";
  const CountedDays days = TAVORO_TRY(
      counted_days(view, segments, holidays, every_day, period_start, period_end, first, last));
  std::uint32_t divisor_milli = std::max<std::uint32_t>(days.period_milli, 1000);
  if (view.frequency != PayFrequency::Weekly) {
    divisor_milli = TAVORO_TRY(day_divisor(books, view, period_start, period_end, holidays));
  }
  return wide_ratio_round(days.paid * 1000, divisor_milli);
}

}  // namespace tavoro::db
