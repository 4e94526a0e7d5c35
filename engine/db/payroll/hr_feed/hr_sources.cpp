/*
 * Supplies payroll's HR answers when no HR side is installed, along with the overtime and calendar
 * arithmetic. Leave, attendance, holidays and claims come back as empty lists instead of errors,
 * so callers need no special case, while pay history, segments and arrears still come from
 * payroll's own reading. Callers reach the current side through one process-wide pointer.
 */
#include "db/payroll/hr_feed/hr_sources.hpp"

#include <algorithm>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

// Borrowed and not deleted here, so an installed side has to outlive its use. Null means none is
// installed.
const HrPaySources* g_sources = nullptr;

}  // namespace

core::Result<HrLeaveSettings> HrPaySources::load_leave_settings(BooksContext&) const {
  return HrLeaveSettings{};
}

core::Result<std::vector<HrLeaveDay>> HrPaySources::approved_leave_between(BooksContext&,
                                                                           std::string_view,
                                                                           std::string_view,
                                                                           std::string_view) const {
  return std::vector<HrLeaveDay>{};
}

core::Result<std::vector<HrAttendanceDay>> HrPaySources::attendance_days_between(
    BooksContext&, std::string_view, std::string_view, std::string_view) const {
  return std::vector<HrAttendanceDay>{};
}

core::Result<std::vector<std::string>> HrPaySources::holiday_dates_between(BooksContext&,
                                                                           std::string_view,
                                                                           std::string_view) const {
  return std::vector<std::string>{};
}

core::Result<std::vector<HrOvertimeClaim>> HrPaySources::approved_overtime_claims(
    BooksContext&, std::string_view, std::string_view) const {
  return std::vector<HrOvertimeClaim>{};
}

core::Result<std::optional<HrClaimRun>> HrPaySources::overtime_claim_run(BooksContext&,
                                                                         std::string_view) const {
  // No run pays the claim, which the feed takes as free to pay.
  return std::nullopt;
}

core::Result<HrOvertimeClaim> HrPaySources::load_overtime_claim(BooksContext&,
                                                                std::string_view) const {
  return std::unexpected(core::invalid_input("Overtime claim not found"));
}

core::Result<std::vector<HrPayEvent>> HrPaySources::pay_history(
    BooksContext& books, std::string_view employee_id) const {
  return read_pay_history(books, employee_id);
}

core::Result<std::vector<PaySegment>> HrPaySources::pay_segments(
    BooksContext& books, const HrEmployeeView& view, const std::vector<HrPayEvent>& events,
    std::string_view start, std::string_view end) const {
  // A virtual call, so a side that overrides only the holidays has them used here too.
  const std::vector<std::string> holidays = TAVORO_TRY(holiday_dates_between(books, start, end));
  return history_pay_segments(view, events, start, end, holidays);
}

core::Result<std::vector<ArrearsFeed>> HrPaySources::pay_arrears(
    BooksContext& books, const HrEmployeeView& view, const std::vector<HrPayEvent>& events,
    std::string_view start, std::string_view, std::string_view run_id) const {
  // Hands itself over so that the history code can read through the same side. The period's end
  // plays no part.
  return history_pay_arrears(books, *this, view, events, start, run_id);
}

core::Result<std::vector<HrLeaveEncashment>> HrPaySources::leave_encashments(
    BooksContext&, std::string_view, std::string_view, std::string_view) const {
  return std::vector<HrLeaveEncashment>{};
}

core::Result<core::Amount> HrPaySources::leave_pay_day_rate(BooksContext&, const HrEmployeeView&,
                                                            std::uint32_t) const {
  return core::Amount{0};
}

core::Result<core::Amount> HrPaySources::overtime_pay(const HrEmployeeView& view,
                                                      core::Amount basic_pay,
                                                      std::uint32_t hours_milli,
                                                      std::uint32_t rate_bps) const {
  // Widened before multiplying so that 32-bit operands cannot wrap, and divided once at the end so
  // that rounding happens once. Thousandths of hours cancel against the weekly hours, and 10,000
  // takes out the rate.
  const core::Wide hours_rate = core::Wide{hours_milli} * rate_bps;
  // At least 1, so that weekly hours of 0 do not divide by zero.
  const core::Wide weekly = std::max<core::Wide>(view.weekly_hours_milli, 1);
  switch (view.frequency) {
    case PayFrequency::Weekly:
      // 900,000 a week over 45 hours is 20,000 an hour, so 3 hours at rate 15,000 make 90,000.
      return wide_ratio_round(core::Wide{basic_pay} * hours_rate, weekly * 10'000);
    // Daily pay times the working days gives a week's pay: with two rest days, 180,000 * 5 =
    // 900,000. Seven rest days still count as one working day.
    case PayFrequency::Daily: {
      const std::int64_t days =
          std::max<std::int64_t>(7 - static_cast<std::int64_t>(view.rest_days.size()), 1);
      return wide_ratio_round(core::Wide{basic_pay} * hours_rate * days, weekly * 10'000);
    }
    case PayFrequency::Monthly:
    case PayFrequency::AdHoc:
      break;
  }
  // Spreads 12 months over 52 weeks; 520,000 is 52 * 10,000. At 3,000,000 a month and 45 hours, 3
  // hours at rate 15,000 come to about 69,231. Ad hoc pay takes the same path.
  return wide_ratio_round(core::Wide{basic_pay} * 12 * hours_rate, weekly * 520'000);
}

void install_hr_pay_sources(const HrPaySources* sources) {
  g_sources = sources;
}

const HrPaySources& hr_pay_sources() {
  static const HrPaySources kNothingRecorded;
  // Chosen on each call, so the next caller sees a newly installed side.
  return g_sources != nullptr ? *g_sources : kNothingRecorded;
}

core::Result<bool> is_rest_day(const std::vector<std::uint8_t>& rest_days, std::string_view date) {
  TAVORO_TRY(core::parse_iso_date(date));
  const int sunday_first = TAVORO_TRY(core::weekday_number(date));
  // Sunday arrives as 0 but is 7 in the rest-day lists; unchanged, it would never match.
  const std::uint8_t iso = static_cast<std::uint8_t>(sunday_first == 0 ? 7 : sunday_first);
  return std::find(rest_days.begin(), rest_days.end(), iso) != rest_days.end();
}

core::Result<std::uint32_t> working_days_between(const std::vector<std::uint8_t>& rest_days,
                                                 std::string_view from, std::string_view to,
                                                 const std::vector<std::string>& holidays) {
  // Walks day numbers rather than date texts: a month of days for each of
  // thousands of employees adds up when every step formats and parses a date.
  TAVORO_TRY(core::parse_iso_date(from));
  TAVORO_TRY(core::parse_iso_date(to));
  const std::int64_t first = TAVORO_TRY(core::days_between("1970-01-01", from));
  const std::int64_t span = TAVORO_TRY(core::days_between(from, to));
  const std::int64_t last = first + span;
  // A period that ends before it starts gives 0, not an error.
  if (last < first) return std::uint32_t{0};
  // Only holidays that are dates can equal a day of the walk.
  std::vector<std::int64_t> holiday_days;
  for (const std::string& holiday : holidays) {
    // An unreadable holiday is skipped, while a bad from or to fails the call.
    if (!core::parse_iso_date(holiday)) continue;
    const std::int64_t day = TAVORO_TRY(core::days_between("1970-01-01", holiday));
    holiday_days.push_back(day);
  }
  // Indexed by ISO weekday, with slot 0 never read. The bound check keeps a larger value from
  // writing past the array.
  bool rest_weekday[8] = {};
  for (const std::uint8_t day : rest_days) {
    if (day < 8) rest_weekday[day] = true;
  }
  std::uint32_t working = 0;
  // Adding 7 inside the weekday formula handles days before 1970, where % gives a negative: day -4
  // gives (-1 + 7) % 7 + 1 = 7, a Sunday.
  for (std::int64_t day = first; day <= last; ++day) {
    // 1970-01-01 was a Thursday, ISO weekday 4; Monday 1 to Sunday 7.
    const std::int64_t iso = ((day + 3) % 7 + 7) % 7 + 1;
    const bool rest = rest_weekday[iso];
    // A holiday on a rest day, or listed twice, takes out one day only. With weekends off, March
    // 2026 gives 22,000, or 21,000 with a holiday on Tuesday the 10th.
    const bool holiday =
        std::find(holiday_days.begin(), holiday_days.end(), day) != holiday_days.end();
    if (!rest && !holiday) working += 1000;
  }
  // A walk that ends on the calendar's last day fails as stepping past it does.
  TAVORO_TRY(core::add_days(to, 1));
  return working;
}

}  // namespace tavoro::db
