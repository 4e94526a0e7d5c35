// Matching one person's punches to their planned shifts. Everything is compared
// in seconds of the book's wall clock: a punch at 05:06 UTC in a book kept in
// Nairobi time is 08:06 against an 08:00 shift, and a punch's day is the book's
// day, not the day of its UTC text.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/clock/clock_events.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/overtime/shift_overtime.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr_links/effective_pack.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kSecondsInDay = 86'400;
// How long before the planned start a clock-in can still claim a shift without overlapping it: for
// an 08:00 start, from 05:00 on.
constexpr std::int64_t kEarlyClockInSeconds = 180 * 60;
// How long after the planned end an unclosed clock-in still reads as working: for a 17:00 end,
// until just before 20:00.
constexpr std::int64_t kOpenAfterEndSeconds = 180 * 60;
constexpr std::uint32_t kDefaultGraceMinutes = 5;

// A shift with its span in the same wall-clock seconds as the punches, so the two can be
// subtracted directly. `minutes` is the paid time of the span, which need not equal end less
// start.
struct Planned {
  StoredShift shift{};
  WallSeconds start = 0;
  WallSeconds end = 0;
  std::uint32_t minutes = 0;
};

// One clock-in with the clock-out that closed it; `out` stays empty when none did.
struct ClockPair {
  WallSeconds in = 0;
  std::optional<WallSeconds> out{};
};

// Midnight of the date as seconds from 1970-01-01 on the book's own clock, so 1970-01-02 gives
// 86400. It is not a UTC instant and must not be compared with one.
core::Result<WallSeconds> day_seconds(std::string_view date) {
  const std::int64_t days = TAVORO_TRY(core::days_between("1970-01-01", date));
  return days * kSecondsInDay;
}

// "YYYY-MM-DDTHH:MM:SS" of the book's wall clock.
core::Result<WallSeconds> wall_seconds_of(std::string_view local) {
  // The last read below, digits(17), touches indexes 17 and 18, so shorter text is refused before
  // any indexing.
  if (local.size() < 19) return std::unexpected(core::storage_error());
  const WallSeconds day = TAVORO_TRY(day_seconds(local.substr(0, 10)));
  const auto digits = [&](std::size_t at) {
    return (local[at] - '0') * 10 + (local[at + 1] - '0');
  };
  // For a time of 08:06:30 this adds 28800 + 360 + 30 = 29190 seconds to the day's midnight.
  return day + digits(11) * 3600 + digits(14) * 60 + digits(17);
}

core::Result<WallSeconds> punch_seconds(BooksContext& books, std::string_view at) {
  const std::string local = TAVORO_TRY(book_local_time(books, at));
  return wall_seconds_of(local);
}

core::Result<std::string> date_of(WallSeconds seconds) {
  const std::int64_t days =
      seconds >= 0 ? seconds / kSecondsInDay : (seconds - kSecondsInDay + 1) / kSecondsInDay;
  return core::date_from_days(days);
}

// "YYYY-MM-DDTHH:MM".
core::Result<std::string> wall_minute_text(WallSeconds seconds) {
  const std::string date = TAVORO_TRY(date_of(seconds));
  const WallSeconds start = TAVORO_TRY(day_seconds(date));
  // Seconds are dropped, not rounded: 08:06:59 reads as 08:06.
  const std::int64_t minute = (seconds - start) / 60;
  return date + "T" + format_time_of_day(static_cast<std::uint32_t>(minute));
}

// Whole minutes, truncated toward zero.
std::int64_t minutes_between(WallSeconds from, WallSeconds to) {
  return (to - from) / 60;
}

// A negative count becomes 0 here; a bare cast would wrap it to a huge unsigned number.
std::uint32_t as_minutes(std::int64_t minutes) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(minutes, 0, UINT32_MAX));
}

core::Result<std::vector<Planned>> planned_shifts(BooksContext& books, const HrEmployee& employee,
                                                  std::string_view start, std::string_view end) {
  // A day more on either side lets a night shift from the day before the range claim its punches
  // on the first day. match_clock_to_rota later drops the rows of these extra dates.
  const std::string from = TAVORO_TRY(core::add_days(start, -1));
  const std::string to = TAVORO_TRY(core::add_days(end, 1));
  const std::vector<StoredShift> shifts =
      TAVORO_TRY(list_shifts_between(books, from, to, std::set<std::string>{employee.id}, true));
  std::vector<Planned> planned;
  planned.reserve(shifts.size());
  for (const StoredShift& shift : shifts) {
    const ShiftSpan span = TAVORO_TRY(shift_span(shift));
    // The span counts in minutes; times 60 puts it on the scale of the punches.
    planned.push_back(Planned{.shift = shift,
                              .start = span.start * 60,
                              .end = span.end * 60,
                              .minutes = span.paid_minutes});
  }
  return planned;
}

// At most one clock-in open: a second one closes the first without a
// clock-out, and a clock-out with none open is dropped.
core::Result<std::vector<ClockPair>> clock_pairs(BooksContext& books, const HrEmployee& employee,
                                                 std::string_view start, std::string_view end) {
  const WallSeconds first_day = TAVORO_TRY(day_seconds(start));
  const WallSeconds last_day = TAVORO_TRY(day_seconds(end));
  // For a range of 10 March alone, punches from 9 March 00:00 up to, but not including, 13 March
  // 00:00 are kept, so a clock-out after midnight still finds its clock-in.
  const WallSeconds from = first_day - kSecondsInDay;
  const WallSeconds to = last_day + 3 * kSecondsInDay;
  // The instants are read a day wider either side than the wall-clock days,
  // for any zone's offset, then held to those days on the book's clock.
  const std::string first = TAVORO_TRY(core::add_days(start, -2));
  const std::string last = TAVORO_TRY(core::add_days(end, 4));
  const std::vector<ClockEvent> events = TAVORO_TRY(
      clock_events_between(books, employee.id, first + "T00:00:00Z", last + "T00:00:00Z"));
  std::vector<ClockPair> pairs;
  std::optional<WallSeconds> open;
  // Events are paired in the order they come, so the pairing relies on the query giving them by
  // time.
  for (const ClockEvent& event : events) {
    const WallSeconds at = TAVORO_TRY(punch_seconds(books, event.at));
    if (at < from || at >= to) continue;
    if (event.kind == ClockKind::In) {
      // In at 08:00, in at 13:00 and out at 17:00 give an open pair at 08:00 and a closed one from
      // 13:00 to 17:00.
      if (open) pairs.push_back(ClockPair{.in = *open});
      open = at;
    } else if (open) {
      pairs.push_back(ClockPair{.in = *open, .out = at});
      open.reset();
    }
  }
  // The clock-in still open at the end is kept, since fill_clocked needs it to tell a person at
  // work from a forgotten clock-out.
  if (open) pairs.push_back(ClockPair{.in = *open});
  return pairs;
}

// The index of the shift the pair belongs to: the greatest overlap, then the
// planned start nearest the clock-in, then the earlier shift.
std::optional<std::size_t> shift_of_pair(const std::vector<Planned>& planned,
                                         const ClockPair& pair) {
  // An open pair is treated as ending where it began, so its overlap is never above zero and only
  // the closeness of its clock-in can match it.
  const WallSeconds pair_end = pair.out.value_or(pair.in);
  std::optional<std::size_t> best;
  std::int64_t best_overlap = 0;
  std::int64_t best_distance = 0;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const Planned& shift = planned[i];
    // Negative when the two do not touch. A pair from 07:50 to 16:10 overlaps an 08:00 to 12:00
    // shift by 240 minutes and a 13:00 to 17:00 shift by 190, so the whole pair goes to the first.
    const std::int64_t overlap = std::min(shift.end, pair_end) - std::max(shift.start, pair.in);
    const bool near_start = pair.in >= shift.start - kEarlyClockInSeconds && pair.in < shift.end;
    if (overlap < 60 && !near_start) continue;
    // Overlaps are compared in whole minutes, so a few seconds do not outweigh the nearer start.
    const std::int64_t whole = std::max<std::int64_t>(overlap, 0) / 60;
    const std::int64_t distance = std::abs(minutes_between(shift.start, pair.in));
    // Both comparisons are strict, so on a full tie the shift met first in the list stays.
    if (!best || whole > best_overlap || (whole == best_overlap && distance < best_distance)) {
      best = i;
      best_overlap = whole;
      best_distance = distance;
    }
  }
  return best;
}

// Worked minutes of pairs with a clock-out, less the part of the break not
// already taken between them.
std::uint32_t worked_minutes_of(const std::vector<ClockPair>& pairs, std::uint32_t break_minutes) {
  std::int64_t worked = 0;
  std::int64_t gaps = 0;
  std::optional<WallSeconds> last_out;
  for (const ClockPair& pair : pairs) {
    if (!pair.out) continue;
    worked += minutes_between(pair.in, *pair.out);
    // The gap runs from the last closed pair, so an unclosed pair in between counts as time away.
    if (last_out) gaps += std::max<std::int64_t>(minutes_between(*last_out, pair.in), 0);
    last_out = pair.out;
  }
  // A gap longer than the break takes nothing off. Twenty minutes worked against a 30-minute break
  // goes below zero, which as_minutes turns into 0.
  worked -= std::max<std::int64_t>(std::int64_t{break_minutes} - gaps, 0);
  return as_minutes(worked);
}

ShiftMatchStatus finished_status(bool late, bool early) {
  if (late && early) return ShiftMatchStatus::LateAndLeftEarly;
  if (late) return ShiftMatchStatus::Late;
  if (early) return ShiftMatchStatus::LeftEarly;
  return ShiftMatchStatus::OnTime;
}

// Needs at least one pair, in time order: the first clock-in decides lateness, and the last pair
// decides whether the shift is open or was left early.
core::Status fill_clocked(ShiftMatch& row, const Planned& shift,
                          const std::vector<ClockPair>& pairs, WallSeconds now,
                          std::uint32_t grace) {
  const ClockPair& first = pairs.front();
  const ClockPair& last = pairs.back();
  const std::int64_t late = minutes_between(shift.start, first.in);
  row.clock_in = TAVORO_TRY(wall_minute_text(first.in));
  // The grace is a threshold and not a deduction: with 5 minutes of grace, a clock-in at 08:05:59
  // for 08:00 is 5 minutes and counts as 0, while 08:06:00 counts as the full 6.
  row.late_minutes = late > grace ? as_minutes(late) : 0;
  if (!last.out) {
    // An open last pair returns before any worked minutes are set, even when earlier pairs were
    // closed.
    row.status = now < shift.end + kOpenAfterEndSeconds ? ShiftMatchStatus::Working
                                                        : ShiftMatchStatus::NoClockOut;
    return {};
  }
  const std::int64_t early = minutes_between(*last.out, shift.end);
  row.clock_out = TAVORO_TRY(wall_minute_text(*last.out));
  row.early_minutes = early > grace ? as_minutes(early) : 0;
  row.worked_minutes = worked_minutes_of(pairs, shift.shift.break_minutes);
  row.status = finished_status(late > grace, early > grace);
  return {};
}

}  // namespace

// Goes through the same conversion as a punch, so the result can be compared with shift ends.
core::Result<WallSeconds> book_wall_now(BooksContext& books) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return punch_seconds(books, now);
}

// The first entry with the key decides. A negative, fractional or too large value falls back to
// the default and raises no error.
core::Result<std::uint32_t> late_grace_minutes(BooksContext& books) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  for (const pack_ke::HrDefault& entry : pack.defaults) {
    if (entry.key != "shift_late_grace_minutes") continue;
    // Signed or unsigned, as the pack or a book's override wrote it.
    if (entry.value.is_number_integer()) {
      const std::int64_t minutes = entry.value.get<std::int64_t>();
      if (minutes >= 0 && minutes <= UINT32_MAX) return static_cast<std::uint32_t>(minutes);
    }
    return kDefaultGraceMinutes;
  }
  return kDefaultGraceMinutes;
}

// Matches over the widened days first and filters to the range afterwards; the other order would
// show the punches of a neighbouring day's night shift as unplanned. Rows come as planned shifts,
// then unplanned pairs, and are not merged by date.
core::Result<std::vector<ShiftMatch>> match_clock_to_rota(BooksContext& books,
                                                          const HrEmployee& employee,
                                                          std::string_view start,
                                                          std::string_view end, WallSeconds now,
                                                          std::uint32_t grace_minutes) {
  const std::vector<Planned> planned = TAVORO_TRY(planned_shifts(books, employee, start, end));
  const std::vector<ClockPair> pairs = TAVORO_TRY(clock_pairs(books, employee, start, end));
  // Runs parallel to `planned` by index, and each list keeps the time order that fill_clocked
  // relies on.
  std::vector<std::vector<ClockPair>> matched(planned.size());
  std::vector<ClockPair> unplanned;
  for (const ClockPair& pair : pairs) {
    const std::optional<std::size_t> index = shift_of_pair(planned, pair);
    if (index) {
      matched[*index].push_back(pair);
    } else {
      unplanned.push_back(pair);
    }
  }
  std::set<std::string> leave_days;
  const std::vector<LeaveDayPiece> leave =
      TAVORO_TRY(approved_leave_between(books, employee.id, start, end));
  for (const LeaveDayPiece& piece : leave) {
    leave_days.insert(piece.date);
  }
  std::map<std::string, AttendanceDay> sheet;
  std::vector<AttendanceDay> marked_days =
      TAVORO_TRY(attendance_days_between(books, employee.id, start, end));
  for (AttendanceDay& day : marked_days) {
    sheet.emplace(day.date, std::move(day));
  }
  std::map<std::string, std::uint32_t> shifts_per_date;
  for (const Planned& shift : planned) ++shifts_per_date[shift.shift.date];

  std::vector<ShiftMatch> rows;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const Planned& shift = planned[i];
    const std::string& date = shift.shift.date;
    // Dates compare as text, which follows the calendar for YYYY-MM-DD. A night shift belongs to
    // the date it is planned on, even when it ends on another.
    if (date < start || date > end) continue;
    ShiftMatch row{.employee_id = employee.id,
                   .employee_name = employee.input.name,
                   .date = date,
                   .shift_id = shift.shift.id,
                   .planned_minutes = shift.minutes};
    row.planned_start = TAVORO_TRY(wall_minute_text(shift.start));
    row.planned_end = TAVORO_TRY(wall_minute_text(shift.end));
    // Punches win over leave and over the day sheet, which are looked at only for a shift with no
    // pair.
    if (!matched[i].empty()) {
      TAVORO_TRY(fill_clocked(row, shift, matched[i], now, grace_minutes));
      rows.push_back(std::move(row));
      continue;
    }
    const bool on_leave = leave_days.contains(date);
    row.status = on_leave           ? ShiftMatchStatus::OnLeave
                 : shift.end <= now ? ShiftMatchStatus::Missed
                                    : ShiftMatchStatus::Upcoming;
    const auto marked = sheet.find(date);
    // The day sheet stands in for the clock only where it cannot be read
    // against two shifts.
    if (!on_leave && shifts_per_date[date] == 1 && marked != sheet.end() &&
        (marked->second.status == AttendanceStatus::Present ||
         marked->second.status == AttendanceStatus::Half) &&
        marked->second.hours_milli) {
      row.status = ShiftMatchStatus::Recorded;
      // Hours are held in thousandths: 7500 is 7.5 hours, and 7500 * 60 / 1000 gives 450 minutes.
      row.worked_minutes = *marked->second.hours_milli * 60 / 1000;
    }
    rows.push_back(std::move(row));
  }
  for (const ClockPair& pair : unplanned) {
    // The clock-in's day on the book's clock places the pair, even if it was closed after
    // midnight.
    const std::string date = TAVORO_TRY(date_of(pair.in));
    if (date < start || date > end) continue;
    ShiftMatch row{.employee_id = employee.id,
                   .employee_name = employee.input.name,
                   .date = date,
                   .status = ShiftMatchStatus::Unplanned};
    row.clock_in = TAVORO_TRY(wall_minute_text(pair.in));
    if (pair.out) {
      row.clock_out = TAVORO_TRY(wall_minute_text(*pair.out));
      // There is no planned break to take off here, so the whole time between the punches counts.
      row.worked_minutes = as_minutes(minutes_between(pair.in, *pair.out));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tavoro::db
