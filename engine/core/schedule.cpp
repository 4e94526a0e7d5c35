/*
 * Works out the dates of a repeating schedule from its start, its frequency and a position counted
 * from 0. A date is computed from the start and not from the date before it, so a monthly schedule
 * from 31 January falls on the last day of February and returns to 31 March. Finding the position
 * for a date, listing the due steps and moving to a new start all go through schedule_date. Dates
 * are compared as text, which works because "YYYY-MM-DD" sorts in calendar order.
 */
#include "core/schedule.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::int64_t kScheduleMonthsPerYear = 12;
constexpr std::int64_t kScheduleWeekDays = 7;
// Caps the first guess so that its conversion from double to an integer stays in range.
constexpr std::uint64_t kMostEstimatedIndex = std::numeric_limits<std::uint32_t>::max();

// Weekly would also get 1 here, so schedule_date has to handle weeks before it asks for months.
std::int64_t months_per_step(ScheduleFrequency frequency) {
  switch (frequency) {
    case ScheduleFrequency::Quarterly:
      return 3;
    case ScheduleFrequency::Yearly:
      return kScheduleMonthsPerYear;
    default:
      return 1;
  }
}

// Average days between two positions, for a first guess that the exact
// stepping then corrects.
double days_per_step(ScheduleFrequency frequency) {
  switch (frequency) {
    case ScheduleFrequency::Weekly:
      return 7.0;
    case ScheduleFrequency::Monthly:
      return 30.44;
    case ScheduleFrequency::Quarterly:
      return 91.31;
    case ScheduleFrequency::Yearly:
      return 365.25;
  }
  return 7.0;
}

// Returned as a Status so that TAVORO_TRY can pass the same error out of functions with different
// result types.
Status schedule_out_of_range() {
  return std::unexpected(invalid_input(kScheduleOutOfRange));
}

}  // namespace

Result<std::string> add_schedule_months(std::string_view date, std::int64_t months) {
  if (!parse_iso_date(date)) return std::unexpected(invalid_input(kInvalidScheduleDate));
  const CalendarDay day = TAVORO_TRY(date_from_text(date));
  // Far beyond any year the calendar holds, and small enough not to overflow.
  constexpr std::int64_t kMostMonths = std::int64_t{1} << 40;
  if (months > kMostMonths || months < -kMostMonths) TAVORO_TRY(schedule_out_of_range());
  // Counts months from year 0, with January as 0. From January 2024, 13 months on is 24,288 + 13 =
  // 24,301, which divides into year 2025 and remainder 1, so February.
  const std::int64_t count =
      std::int64_t{day.year} * kScheduleMonthsPerYear + day.month - 1 + months;
  const std::int64_t year = count / kScheduleMonthsPerYear;
  // A negative count is tested by itself because division rounds toward zero: -5 would give year 0
  // and a negative remainder.
  if (count < 0 || year < kFirstDateYear || year > kLastDateYear) {
    TAVORO_TRY(schedule_out_of_range());
  }
  const auto month = static_cast<std::uint32_t>(count % kScheduleMonthsPerYear + 1);
  // Shortens the day to the month's length, so 31 January plus one month is 28 or 29 February.
  const std::uint32_t last = days_in_month(year, month);
  return format_date(CalendarDay{static_cast<std::int32_t>(year), month, std::min(day.day, last)});
}

std::string_view schedule_frequency_word(ScheduleFrequency frequency) {
  return enum_word(kScheduleFrequencyWords, frequency);
}

std::optional<ScheduleFrequency> parse_schedule_frequency(std::string_view word) {
  return parse_enum_word<ScheduleFrequency>(kScheduleFrequencyWords, word);
}

Result<std::string> schedule_date(std::string_view start, ScheduleFrequency frequency,
                                  std::uint64_t index) {
  if (frequency == ScheduleFrequency::Weekly) {
    constexpr std::uint64_t kMostWeeks =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / kScheduleWeekDays);
    // add_days refuses anything past the calendar; this only keeps the product whole.
    const std::uint64_t weeks = std::min(index, kMostWeeks);
    return add_days(start, static_cast<std::int64_t>(weeks) * kScheduleWeekDays);
  }
  const std::uint64_t step = static_cast<std::uint64_t>(months_per_step(frequency));
  constexpr auto kMostMonths = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // Divides rather than multiplies, so that a huge index cannot overflow before it is compared.
  if (index > kMostMonths / step) TAVORO_TRY(schedule_out_of_range());
  return add_schedule_months(start, static_cast<std::int64_t>(index * step));
}

Result<std::uint64_t> first_schedule_index_on_or_after(std::string_view start,
                                                       ScheduleFrequency frequency,
                                                       std::string_view date) {
  // A date on or before the start belongs to position 0, and returning here keeps the day count
  // below positive.
  if (date <= start) return 0;
  const std::int64_t days = TAVORO_TRY(days_between(start, date));
  const double estimate =
      std::clamp(std::floor(static_cast<double>(days) / days_per_step(frequency)), 0.0,
                 static_cast<double>(kMostEstimatedIndex));
  // Monthly from 2024-01-31 to 2024-03-01 is 30 days, and 30 / 30.44 rounds down to 0. Positions 0
  // and 1 fall on 31 January and 29 February, both too early, so the answer is 2.
  auto index = static_cast<std::uint64_t>(estimate);
  // Down while the position before still reaches the date, up while this one
  // falls short: the estimate is off by a position or two at most.
  while (index > 0) {
    const std::string before = TAVORO_TRY(schedule_date(start, frequency, index - 1));
    if (before < date) break;
    --index;
  }
  // Ends because the dates grow with the index: either one reaches the wanted date or
  // schedule_date fails past the calendar's end.
  while (true) {
    const std::string at = TAVORO_TRY(schedule_date(start, frequency, index));
    if (at >= date) return index;
    ++index;
  }
}

// An empty step means the schedule is finished, which is not an error.
Result<std::optional<ScheduleStep>> next_schedule_step(const Schedule& schedule) {
  using Step = std::optional<ScheduleStep>;
  // Checked before the date is computed, so a schedule that has used up its count ends quietly
  // even if its next date would be out of range.
  if (schedule.max_count && schedule.created_count >= *schedule.max_count) return Step();
  std::string date =
      TAVORO_TRY(schedule_date(schedule.start_date, schedule.frequency, schedule.next_index));
  // The end date itself still counts; only a later date ends the schedule.
  if (schedule.end_date && date > *schedule.end_date) return Step();
  return Step(ScheduleStep{std::move(date), schedule.next_index});
}

Result<std::vector<ScheduleStep>> due_schedule_steps(const Schedule& schedule,
                                                     std::string_view run_date,
                                                     std::uint64_t limit) {
  std::vector<ScheduleStep> steps;
  // Steps through a copy, so the caller's schedule does not move and must be advanced separately
  // once the steps are carried out.
  Schedule ahead = schedule;
  while (steps.size() < limit) {
    const std::optional<ScheduleStep> step = TAVORO_TRY(next_schedule_step(ahead));
    if (!step || step->date > run_date) break;
    steps.push_back(*step);
    // Both move together, because the index sets the next date while the count is what max_count
    // limits. The two can differ when positions have been skipped.
    ahead.next_index += 1;
    ahead.created_count += 1;
  }
  return steps;
}

Result<std::uint64_t> resume_schedule_index(const Schedule& schedule, std::string_view date) {
  const std::uint64_t first =
      TAVORO_TRY(first_schedule_index_on_or_after(schedule.start_date, schedule.frequency, date));
  // Never moves back: a date before the next position leaves that position as it is, while a later
  // date skips the ones between.
  return std::max(schedule.next_index, first);
}

Result<std::uint64_t> rescheduled_next_index(const Schedule& stored,
                                             const std::optional<std::string>& last_date,
                                             std::string_view start, ScheduleFrequency frequency) {
  // With the start and frequency unchanged the stored position still holds, so an edit elsewhere
  // repeats or skips nothing.
  if (stored.start_date == start && stored.frequency == frequency) return stored.next_index;
  // Without a last date there is nothing to avoid repeating, so the new schedule begins at its
  // start.
  if (!last_date) return 0;
  const std::uint64_t index =
      TAVORO_TRY(first_schedule_index_on_or_after(start, frequency, *last_date));
  const std::string at = TAVORO_TRY(schedule_date(start, frequency, index));
  // The position found is on or after the last date, so this is true only when they are equal, and
  // moving on by one avoids using that date twice. With a last date of 2024-03-31 and a monthly
  // start of 2024-01-31, position 2 falls on it and 3 is returned.
  return at <= *last_date ? index + 1 : index;
}

}  // namespace tavoro::core
