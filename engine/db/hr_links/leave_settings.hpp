// The leave-related part of the HR settings as leave, attendance and payroll
// count with it. Unlike the settings reader it never refuses the stored record
// for one bad member: each member it cannot use takes its default (the
// company's country pack gives the day-rate ones), so one wrong setting does not
// stop every pay run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The weekly hours read as given; more read as the default 45 hours.
inline constexpr std::uint32_t kMaxLeaveWeeklyHoursMilli = 100'000;
// The latest day of a month a leave year may start on: every month has a 28th,
// so such a leave year starts every year. Later days read as the calendar year.
inline constexpr std::uint32_t kLastLeaveYearStartDay = 28;

struct LeaveSettings {
  // ISO weekdays, Monday 1 to Sunday 7.
  std::vector<std::uint8_t> rest_days{6, 7};
  std::string deduction_day_basis;
  std::string leave_pay_basis;
  // Otherwise the leave year is the calendar year.
  bool custom_leave_year = false;
  std::uint32_t leave_year_month = 1;
  std::uint32_t leave_year_day = 1;
  std::uint32_t weekly_hours_milli = 45'000;
  // 0: leave never stops building up.
  std::uint64_t accrual_pause_after_days = 0;
  std::uint32_t day_rate_divisor = 0;

  bool operator==(const LeaveSettings&) const = default;
};

// Fails only for a stored text that is not JSON (STORAGE_ERROR), a day-rate
// divisor beyond 32 bits (INVALID_INPUT "Check the day-rate divisor") and the
// effective pack's own errors.
core::Result<LeaveSettings> load_leave_settings(BooksContext& books);

}  // namespace tavoro::db
