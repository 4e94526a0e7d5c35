// The clock held against the rota: one person's punches paired, each pair
// matched to the planned shift it belongs to, one row per shift with its clock
// times, minutes worked, lateness and early leaving; and from those rows the
// days on which more was worked than planned, which can be claimed as overtime
// once per person and day. Punches are instants and shifts wall-clock minutes
// of the book, so every punch and the host clock are read in the book's time
// zone before they are compared or given a date.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

enum class ShiftMatchStatus : std::uint8_t {
  Upcoming,
  Working,
  OnTime,
  Late,
  LeftEarly,
  LateAndLeftEarly,
  Missed,
  OnLeave,
  NoClockOut,
  Recorded,
  Unplanned
};
inline constexpr std::array<std::string_view, 11> kShiftMatchStatusWords{
    "upcoming", "working", "onTime",     "late",     "leftEarly", "lateAndLeftEarly",
    "missed",   "onLeave", "noClockOut", "recorded", "unplanned"};

struct ShiftMatch {
  std::string employee_id{};
  std::string employee_name{};
  std::string date{};
  std::optional<std::string> shift_id{};
  std::optional<std::string> planned_start{};  // "YYYY-MM-DDTHH:MM" of the book
  std::optional<std::string> planned_end{};
  std::uint32_t planned_minutes = 0;
  std::optional<std::string> clock_in{};
  std::optional<std::string> clock_out{};
  std::uint32_t worked_minutes = 0;
  std::uint32_t late_minutes = 0;
  std::uint32_t early_minutes = 0;
  ShiftMatchStatus status = ShiftMatchStatus::Upcoming;
};

struct RotaOvertime {
  std::string employee_id{};
  std::string employee_name{};
  std::string date{};
  std::uint32_t planned_minutes = 0;
  std::uint32_t worked_minutes = 0;
  std::uint32_t overtime_minutes = 0;
  std::uint32_t hours_milli = 0;
  OvertimeClass overtime_class = OvertimeClass::Weekday;
  bool eligible = false;
  bool claimable = false;  // at least 15 minutes over
  std::optional<std::string> claim_id{};
  std::optional<OvertimeStatus> claim_status{};
};

// Seconds since 1970-01-01 00:00 on the book's wall clock.
using WallSeconds = std::int64_t;

// The host clock now on the book's wall clock.
core::Result<WallSeconds> book_wall_now(BooksContext& books);
// The pack's `shift_late_grace_minutes` default when it is a whole number of 0
// or more; else 5.
core::Result<std::uint32_t> late_grace_minutes(BooksContext& books);

// The person's rows from `start` to `end`: each planned shift of those days,
// then the clocked time that belongs to no shift.
core::Result<std::vector<ShiftMatch>> match_clock_to_rota(BooksContext& books,
                                                          const HrEmployee& employee,
                                                          std::string_view start,
                                                          std::string_view end, WallSeconds now,
                                                          std::uint32_t grace_minutes);

// The finished days on which each person worked more than planned, people in
// the order given, each person's days by date.
core::Result<std::vector<RotaOvertime>> rota_overtime_view(BooksContext& books,
                                                           const std::vector<HrEmployee>& people,
                                                           std::string_view start,
                                                           std::string_view end);

// Inside the caller's write: the day's claim at the pack's rate, and the link
// of the person's day pointed at it; refused as already claimed while a live
// claim holds the day.
core::Result<OvertimeClaim> claim_rota_overtime_day(BooksContext& books, const HrEmployee& employee,
                                                    const RotaOvertime& day, std::string_view note);

// The digest of "shift-overtime|<employee>|<date>": one link per person and day.
std::string shift_overtime_link_id(std::string_view employee_id, std::string_view date);

core::Json shift_match_to_json(const ShiftMatch& row);
core::Json rota_overtime_to_json(const RotaOvertime& row);

}  // namespace tavoro::db
