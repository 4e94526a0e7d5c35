// The leave day count: how many thousandths of days a request takes by its
// type's unit, on which dates, in which leave years and at which pay rate; and
// the leave-year and month arithmetic the balance, checks and reports share.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/leave_settings.hpp"

namespace tavoro::db {

// The four-digit year of a calendar leave year; otherwise the date of its
// first day. Labels sort as text.
struct LeaveYear {
  std::string label;
  std::string first_day;
  std::string last_day;

  bool operator==(const LeaveYear&) const = default;
};

core::Result<LeaveYear> leave_year_of(const LeaveSettings& settings, std::string_view date);

// Whole months from `a` to `b`; 0 when b is before a. A month is complete on
// the same day number of a later month, or its last day when it is shorter.
core::Result<std::uint32_t> months_between(std::string_view a, std::string_view b);

// The day clamped to the target month's length.
core::Result<std::string> add_months(std::string_view date, std::int32_t months);

// Whole months of service from the hire date to `date`.
core::Result<std::uint32_t> months_of_service(std::string_view hire_date, std::string_view date);

struct LeaveSplit {
  std::string leave_year;
  std::uint32_t days_milli = 0;
  std::uint32_t pay_bps = 0;

  bool operator==(const LeaveSplit&) const = default;
};

// One counted date, or the piece of a date on one side of a pay-tier boundary.
struct LeaveDayPiece {
  std::string date;
  std::uint32_t days_milli = 0;
  std::uint32_t pay_bps = 0;
  std::string leave_year;

  bool operator==(const LeaveDayPiece&) const = default;
};

struct LeaveDayCount {
  // By leave year and pay rate, in order of first occurrence.
  std::vector<LeaveSplit> split;
  std::vector<LeaveDayPiece> day_pieces;
  std::uint32_t days_milli = 0;

  bool operator==(const LeaveDayCount&) const = default;
};

// `used_before` holds, per leave-year label, the days of this type already used
// before this request; the count raises it as it places days (pass a copy to
// keep it). Reads the leave settings and, for day units, the holidays.
core::Result<LeaveDayCount> count_leave_days(BooksContext& books,
                                             const std::vector<std::uint8_t>& rest_days,
                                             const LeaveTypeInput& type, std::string_view first,
                                             std::string_view last, bool half_first, bool half_last,
                                             std::map<std::string, std::uint32_t>& used_before);

}  // namespace tavoro::db
