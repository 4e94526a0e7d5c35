/*
 * Prices an employee's leave and attendance for a pay period. Both are first reduced to
 * thousandths of a day per kind, weighted by the basic pay in force on each date; the weights are
 * then divided by a day divisor and become deduction items. Leave is worked through before
 * attendance, because an absence mark on a leave date must not be charged again. Staff paid daily
 * leave early with a count of days worked and no deductions. The ids given to the items are what
 * the later total picks them out by.
 */
#include "db/payroll/attendance/attendance_pay.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

// rate_bps is the share of a day's pay that one counted day costs: 5'000 takes half of it, 10'000
// all of it.
struct AttendanceDeduction {
  std::string_view id;
  std::string_view name;
  std::uint32_t rate_bps;
};
// A row's position is its index in the weighted and days arrays of attendance_pay_of_days, so the
// rows can't be reordered here alone.
constexpr std::array<AttendanceDeduction, 3> kDeductions{{
    {"unpaid_leave", "Unpaid leave", 10'000},
    {"sick_half_pay", "Sick leave at half pay", 5'000},
    {"absence", "Unauthorised absence", 10'000},
}};

bool contains(const std::vector<std::string>& dates, std::string_view date) {
  return std::find(dates.begin(), dates.end(), date) != dates.end();
}

constexpr std::string_view kDayBasisMessage =
    "Choose working_days_in_month, calendar_days_in_month or fixed_divisor for deductions";

}  // namespace

// 22 working days give 22'000. The monthly bases look at the whole month that holds the end date,
// even when the period covers only part of it.
core::Result<std::uint32_t> day_divisor(BooksContext& books, const HrEmployeeView& employee,
                                        std::string_view start, std::string_view end,
                                        const std::vector<std::string>& period_holidays) {
  if (employee.frequency == PayFrequency::Weekly) {
    const std::uint32_t working =
        TAVORO_TRY(working_days_between(employee.rest_days, start, end, period_holidays));
    // A period without a working day counts as one day, which keeps the divisor above zero.
    return std::max<std::uint32_t>(working, 1000);
  }
  const std::string basis = employee.settings.deduction_day_basis.value_or("working_days_in_month");
  const core::CalendarDay last = TAVORO_TRY(core::date_from_text(end));
  const std::uint32_t month_days = core::days_in_month(last.year, last.month);
  if (basis == "working_days_in_month") {
    const std::string first = core::format_date({last.year, last.month, 1});
    const std::string final_day = core::format_date({last.year, last.month, month_days});
    // The holidays passed in cover the period, which may be shorter than the month, so the month's
    // own are read.
    const std::vector<std::string> holidays = TAVORO_TRY(holidays_between(books, first, final_day));
    const std::uint32_t working =
        TAVORO_TRY(working_days_between(employee.rest_days, first, final_day, holidays));
    return std::max<std::uint32_t>(working, 1000);
  }
  if (basis == "calendar_days_in_month") return month_days * 1000;
  // A divisor of zero falls through to the refusal below, like an unknown basis.
  if (basis == "fixed_divisor" && employee.settings.day_rate_divisor > 0) {
    return employee.settings.day_rate_divisor * 1000;
  }
  return std::unexpected(core::invalid_input(kDayBasisMessage));
}

std::string format_milli(std::int64_t milli) {
  const bool negative = milli < 0;
  // Negating as unsigned also works for the smallest int64 value, where -milli would overflow.
  const std::uint64_t size = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(milli)
                                      : static_cast<std::uint64_t>(milli);
  std::string fraction = std::to_string(size % 1000);
  // Pads on the left: 5 must read "0.005", not "0.5".
  fraction.insert(0, 3 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(size / 1000) + "." + fraction;
}

std::string format_milli_short(std::int64_t milli) {
  // The point stops this loop, so 10000 goes from "10.000" to "10." and then to "10", keeping the
  // zero of the whole number.
  std::string text = format_milli(milli);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string format_milli_count(std::int64_t milli, std::string_view unit) {
  return format_milli_short(milli) + " " + std::string(unit) + (milli == 1000 ? "" : "s");
}

core::Result<PayrollItem> hr_pay_item(std::string_view id, std::string_view label, bool earning,
                                      core::Amount amount) {
  TAVORO_TRY(core::check_identifier(id));
  PayrollItem item;
  item.definition.id = std::string(id);
  item.definition.name = std::string(label);
  item.definition.kind = earning ? PayItemKind::Earning : PayItemKind::Deduction;
  item.definition.treatment = PayItemTreatment::Ordinary;
  item.definition.taxable = true;
  item.definition.pensionable = true;
  item.definition.active = true;
  item.rate = amount;
  item.units_milli = 1000;
  return item;
}

core::Result<AttendancePay> attendance_pay(BooksContext& books, const HrEmployeeView& employee,
                                           std::string_view start, std::string_view end,
                                           core::Amount basic_pay) {
  return attendance_pay_of_days(books, employee, start, end, start, end, basic_pay, {});
}

core::Result<AttendancePay> attendance_pay_of_days(BooksContext& books,
                                                   const HrEmployeeView& employee,
                                                   std::string_view start, std::string_view end,
                                                   std::string_view first, std::string_view last,
                                                   core::Amount basic_pay,
                                                   std::span<const PaySegment> day_rates) {
  // ISO dates sort the same as text and as days, so comparing the text is enough.
  const auto outside = [&](std::string_view date) { return date < first || date > last; };
  // The basic pay a day is priced at: the period's, or the day's own.
  const auto basic_on = [&](std::string_view date) -> core::Wide {
    for (const PaySegment& segment : day_rates) {
      if (segment.start_date <= date && date <= segment.end_date) return segment.basic_pay;
    }
    // A date that no segment holds is priced at the last segment's pay.
    return day_rates.empty() ? basic_pay : day_rates.back().basic_pay;
  };
  const HrPaySources& hr = hr_pay_sources();
  const std::vector<std::string> holidays = TAVORO_TRY(holidays_between(books, start, end));
  const std::vector<HrLeaveDay> leave =
      TAVORO_TRY(hr.approved_leave_between(books, employee.id, start, end));
  const std::vector<HrAttendanceDay> attendance =
      TAVORO_TRY(hr.attendance_days_between(books, employee.id, start, end));

  // Per date, the unpaid part and the half-pay part, each at most a day.
  struct DayParts {
    std::uint32_t unpaid = 0;
    std::uint32_t half = 0;
  };
  std::map<std::string, DayParts> parts;
  for (const HrLeaveDay& day : leave) {
    if (outside(day.date)) continue;
    const bool rest = TAVORO_TRY(is_rest_day(employee.rest_days, day.date));
    if (rest || contains(holidays, day.date)) continue;
    // The entry is made even for fully paid leave, whose unpaid part is 0: its presence is what
    // keeps an absence mark on that date from being charged below.
    DayParts& on = parts[day.date];
    // Capped so that 10'000 - rate can't wrap below zero.
    const std::uint32_t rate = std::min<std::uint32_t>(day.rate_bps, 10'000);
    // A full day paid at 7'500 leaves 1000 * 2'500 / 10'000 = 250 unpaid.
    const auto unpaid =
        static_cast<std::uint32_t>(std::uint64_t{day.days_milli} * (10'000 - rate) / 10'000);
    on.unpaid = std::min<std::uint32_t>(on.unpaid + unpaid, 1000);
    if (day.rate_bps == 5'000) on.half = std::min<std::uint32_t>(on.half + day.days_milli, 1000);
  }
  std::uint32_t unpaid_days = 0;
  std::uint32_t half_days = 0;
  // Each kind's days weighted by the basic pay they are priced at.
  std::array<core::Wide, 3> weighted{0, 0, 0};
  for (const auto& [date, on] : parts) {
    // A day at half pay is priced once, by the half-pay item.
    const std::uint32_t half_of_half = on.half / 2;
    // A full day at half pay arrives as 500 unpaid and 1000 half; taking 500 off leaves 0 here,
    // and the half-pay row charges the 1000 at 5'000.
    const std::uint32_t unpaid = on.unpaid > half_of_half ? on.unpaid - half_of_half : 0;
    unpaid_days += unpaid;
    half_days += on.half;
    weighted[0] += basic_on(date) * unpaid;
    weighted[1] += basic_on(date) * on.half;
  }
  std::uint32_t absence_days = 0;
  std::uint32_t worked = 0;
  for (const HrAttendanceDay& day : attendance) {
    // Parsed before the range test, since malformed text such as "2026-03-1x" can still sort
    // inside the period.
    TAVORO_TRY(core::parse_iso_date(day.date));
    if (outside(day.date)) continue;
    // Counted ahead of the rest-day, holiday and leave tests, so work marked on such a day still
    // counts.
    if (day.status == "present") worked += 1000;
    if (day.status == "half") worked += 500;
    const bool rest = TAVORO_TRY(is_rest_day(employee.rest_days, day.date));
    if (parts.contains(day.date) || rest || contains(holidays, day.date)) continue;
    if (day.status == "absent") {
      absence_days += 1000;
      weighted[2] += basic_on(day.date) * 1000;
    }
    if (day.status == "absent_authorised") {
      unpaid_days += 1000;
      weighted[0] += basic_on(day.date) * 1000;
    }
  }

  AttendancePay pay;
  if (employee.frequency == PayFrequency::Daily) {
    if (!attendance.empty()) pay.days_worked_milli = worked;
    return pay;
  }
  const std::array<std::uint32_t, 3> days{unpaid_days, half_days, absence_days};
  // Worked out even when no day is deductible, so a bad monthly basis is refused either way.
  const std::uint32_t divisor = TAVORO_TRY(day_divisor(books, employee, start, end, holidays));
  for (std::size_t i = 0; i < kDeductions.size(); ++i) {
    if (days[i] == 0) continue;
    // One unpaid day of 22 at 3'000'000 is 3'000'000 * 1000 * 10'000 / (22'000 * 10'000), which
    // rounds to 136'364. Days are added up first, so each kind is rounded once.
    const core::Amount amount = TAVORO_TRY(
        wide_ratio_round(weighted[i] * kDeductions[i].rate_bps, core::Wide{divisor} * 10'000));
    const std::string label =
        std::string(kDeductions[i].name) + " (" + format_milli_count(days[i], "day") + ")";
    PayrollItem item = TAVORO_TRY(hr_pay_item(kDeductions[i].id, label, false, amount));
    pay.items.push_back(std::move(item));
  }
  return pay;
}

core::Result<core::Amount> attendance_deduction_total(std::span<const PayrollItem> items) {
  core::Amount total = 0;
  for (const PayrollItem& item : items) {
    const std::string& id = item.definition.id;
    if (id != "unpaid_leave" && id != "sick_half_pay" && id != "absence") continue;
    // Goes through the item's units, so an item cut to 500 thousandths counts for half its rate.
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    total = TAVORO_TRY(money_add(total, amount));
  }
  return total;
}

}  // namespace tavoro::db
