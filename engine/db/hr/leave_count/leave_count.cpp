// Counting a leave request's days. Day units walk the dates one by one so that
// a day cut by a pay-tier boundary is split into its pieces; the months unit
// counts whole months plus thirtieths of a month for the days after them.
#include "db/hr/leave_count/leave_count.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr_links/holidays.hpp"

namespace tavoro::db {
namespace {

// Turns a leave request into dated pieces, each with a pay rate and a leave year, and totals them
// by year and rate. count_leave_days refuses a reversed range, loads the settings and picks a path
// by the type's unit. count_months prices the whole request at one rate and only reads
// used_before; count_days raises used_before piece by piece, so a piece's rate depends on the
// pieces placed before it.
constexpr std::uint32_t kWholeDayMilli = 1000;
constexpr std::uint32_t kHalfDayMilli = 500;
constexpr std::uint64_t kDaysPerCountedMonth = 30;

// Monday 1 to Sunday 7.
core::Result<std::uint8_t> iso_weekday(std::string_view date) {
  const int sunday_first = TAVORO_TRY(core::weekday_number(date));
  // Only Sunday, which arrives as 0, has to move; the other days already carry the numbers
  // rest_days uses.
  return static_cast<std::uint8_t>(sunday_first == 0 ? 7 : sunday_first);
}

void add_to_split(std::vector<LeaveSplit>& split, const LeaveDayPiece& piece) {
  const auto group = std::ranges::find_if(split, [&](const LeaveSplit& line) {
    return line.leave_year == piece.leave_year && line.pay_bps == piece.pay_bps;
  });
  if (group == split.end()) {
    split.push_back({piece.leave_year, piece.days_milli, piece.pay_bps});
  } else {
    group->days_milli = saturating_add_milli(group->days_milli, piece.days_milli);
  }
}

// The room left in the tier that holds `used`; nothing when the days are not
// cut at tier ends (monthly accrual, or past the last tier).
std::optional<std::uint32_t> tier_room(const LeaveTypeInput& type, std::uint32_t used) {
  if (type.accrual == "monthly") return std::nullopt;
  std::uint32_t tier_end = 0;
  for (const LeavePayTier& tier : type.pay_tiers) {
    tier_end = saturating_add_milli(tier_end, tier.days_milli);
    // Strictly greater, so the room is at least 1 and the loop in count_days always moves on. With
    // tiers of 7000 and 7000, 6500 used leaves 500, and 7000 used passes to the second tier and
    // leaves 7000.
    if (tier_end > used) return tier_end - used;
  }
  return std::nullopt;
}

core::Result<LeaveDayCount> count_months(const LeaveSettings& settings, const LeaveTypeInput& type,
                                         std::string_view first, std::string_view last,
                                         std::map<std::string, std::uint32_t>& used_before) {
  // The day after the last makes the range half-open: 1 January to 31 March is measured to 1 April
  // and gives three months, not two.
  const std::string after_last = TAVORO_TRY(core::next_date(last));
  const std::uint32_t months = TAVORO_TRY(months_between(first, after_last));
  const std::string reached = TAVORO_TRY(add_months(first, static_cast<std::int32_t>(months)));
  std::uint64_t remainder = 0;
  // `reached` is the first day the whole months do not cover. For 1 January to 10 April it is 1
  // April: ten days remain, 10 * 1000 / 30 truncates to 333, and the total is 3333. When the
  // months fit exactly it lies after `last` and nothing remains.
  if (reached <= last) {
    const std::int64_t days = TAVORO_TRY(core::days_between(reached, last));
    remainder = static_cast<std::uint64_t>(days + 1) * kWholeDayMilli / kDaysPerCountedMonth;
    if (remainder > std::numeric_limits<std::uint32_t>::max()) remainder = 0;
  }
  const std::uint64_t total = std::uint64_t{months} * kWholeDayMilli + remainder;
  const LeaveYear year = TAVORO_TRY(leave_year_of(settings, first));
  const auto used = used_before.find(year.label);
  // One rate holds for the whole request, taken from the days used before it in the first day's
  // leave year, even if the request runs past a tier or into the next year.
  const std::uint32_t pay = pay_bps_at(type, used == used_before.end() ? 0 : used->second);
  LeaveDayCount count;
  count.days_milli = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
  std::vector<std::string> dates = TAVORO_TRY(core::dates_between(first, last));
  for (std::string& date : dates) {
    // Each date is listed as a whole day, so for this unit the pieces do not add up to days_milli:
    // three months can list 90 pieces of 1000 against a total of 3000.
    count.day_pieces.push_back({std::move(date), kWholeDayMilli, pay, year.label});
  }
  count.split.push_back({year.label, count.days_milli, pay});
  return count;
}

core::Result<LeaveDayCount> count_days(BooksContext& books, const LeaveSettings& settings,
                                       const std::vector<std::uint8_t>& rest_days,
                                       const LeaveTypeInput& type, std::string_view first,
                                       std::string_view last, bool half_first, bool half_last,
                                       std::map<std::string, std::uint32_t>& used_before) {
  const std::set<std::string> holidays = TAVORO_TRY(holiday_dates_between(books, first, last));
  const std::vector<std::string> dates = TAVORO_TRY(core::dates_between(first, last));
  // A unit other than "calendar_days" is counted as working days here; "months" has already been
  // sent elsewhere.
  const bool working_days = type.unit != "calendar_days";
  LeaveDayCount count;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    const std::string& date = dates[i];
    if (working_days) {
      const std::uint8_t weekday = TAVORO_TRY(iso_weekday(date));
      // A skipped first or last day takes its half day with it.
      if (std::ranges::find(rest_days, weekday) != rest_days.end() || holidays.contains(date)) {
        continue;
      }
    }
    // The half flags belong to the request's own first and last dates, not to the first and last
    // dates counted. A one-day request with both flags set is still 500, not 0.
    const bool half = (half_first && i == 0) || (half_last && i + 1 == dates.size());
    std::uint32_t left = half ? kHalfDayMilli : kWholeDayMilli;
    const LeaveYear year = TAVORO_TRY(leave_year_of(settings, date));
    // A leave year not seen before starts at 0, so its pay tiers begin afresh, and the caller
    // finds the new label in the map.
    std::uint32_t& used = used_before[year.label];
    while (left > 0) {
      // Rate and room are read before `used` is raised. With 6500 used of a 7000 tier, a whole day
      // gives 500 at the first rate, then 500 at the next.
      const std::uint32_t pay = pay_bps_at(type, used);
      const std::optional<std::uint32_t> room = tier_room(type, used);
      const std::uint32_t piece = room ? std::min(left, *room) : left;
      used = saturating_add_milli(used, piece);
      left -= piece;
      count.day_pieces.push_back({date, piece, pay, year.label});
    }
  }
  for (const LeaveDayPiece& piece : count.day_pieces) {
    add_to_split(count.split, piece);
    count.days_milli = saturating_add_milli(count.days_milli, piece.days_milli);
  }
  return count;
}

}  // namespace

core::Result<LeaveDayCount> count_leave_days(BooksContext& books,
                                             const std::vector<std::uint8_t>& rest_days,
                                             const LeaveTypeInput& type, std::string_view first,
                                             std::string_view last, bool half_first, bool half_last,
                                             std::map<std::string, std::uint32_t>& used_before) {
  // Dates written year first compare as text in calendar order.
  if (last < first) {
    return std::unexpected(core::invalid_input("The leave must end on or after its first day"));
  }
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  if (type.unit == "months") return count_months(settings, type, first, last, used_before);
  return count_days(books, settings, rest_days, type, first, last, half_first, half_last,
                    used_before);
}

}  // namespace tavoro::db
