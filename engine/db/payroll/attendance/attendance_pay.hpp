// An employee's approved leave and attendance for a pay period turned into
// pay: the days worked of staff paid by the day, which become the units of
// basic pay, and for everyone else the deductions for unpaid leave, leave at
// half pay and unauthorised absence, priced at a day rate.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

struct AttendancePay {
  // Only for an employee paid daily with at least one attendance row.
  std::optional<std::uint32_t> days_worked_milli{};
  // "unpaid_leave", "sick_half_pay", "absence", in that order; none for the daily paid.
  std::vector<PayrollItem> items{};
};

// A one-off item of a definition made for it: ordinary, taxable and
// pensionable, no account, the amount as rate for one unit; the id must be a
// record id.
core::Result<PayrollItem> hr_pay_item(std::string_view id, std::string_view label, bool earning,
                                      core::Amount amount);

// The days a month's pay is shared over, in thousandths of a day, by the
// settings' deduction basis: the month's working days, its calendar days or the
// fixed divisor; a weekly employee's working days of the period.
core::Result<std::uint32_t> day_divisor(BooksContext& books, const HrEmployeeView& employee,
                                        std::string_view start, std::string_view end,
                                        const std::vector<std::string>& period_holidays);

// Thousandths as decimal text with three fraction digits: 2500 is "2.500".
std::string format_milli(std::int64_t milli);
// As format_milli, as people write a count: without the zeros after its last digit
// ("4", "1.5").
std::string format_milli_short(std::int64_t milli);
// Thousandths of a unit as a pay line or a person names them: "1 day",
// "10.5 days", "0.5 days", "2 hours".
std::string format_milli_count(std::int64_t milli, std::string_view unit);

core::Result<AttendancePay> attendance_pay(BooksContext& books, const HrEmployeeView& employee,
                                           std::string_view start, std::string_view end,
                                           core::Amount basic_pay);

// The same for the days from `first` to `last` of the period alone, priced
// as the period's (its day divisor), each day at the basic pay of the
// segment holding it when `day_rates` are given, else at `basic_pay`: a day
// of a leaver's final period costs what that day is worth, however few of
// the period's days her line pays.
core::Result<AttendancePay> attendance_pay_of_days(BooksContext& books,
                                                   const HrEmployeeView& employee,
                                                   std::string_view start, std::string_view end,
                                                   std::string_view first, std::string_view last,
                                                   core::Amount basic_pay,
                                                   std::span<const PaySegment> day_rates);

// The summed amounts of the attendance deductions among the items; other items
// are ignored.
core::Result<core::Amount> attendance_deduction_total(std::span<const PayrollItem> items);

}  // namespace tavoro::db
