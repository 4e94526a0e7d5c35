// The arithmetic of repeating schedules: calendar months added with the day
// kept or clamped to a shorter month's end, the date of each position of a
// weekly, monthly, quarterly or yearly schedule (always counted from its start,
// so a start on the 31st never drifts to the 28th), and where a schedule goes
// on after a pause or a change of start. The engine's repeating invoices and
// the page's helpers module both answer from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace tavoro::core {

inline constexpr std::string_view kInvalidScheduleDate = "Invalid schedule date";
inline constexpr std::string_view kScheduleOutOfRange = "Schedule date is out of range";

// The date `months` calendar months after (before, when negative) the date,
// keeping its day or taking the last day of a shorter month. An unreadable
// date is INVALID_INPUT kInvalidScheduleDate; a result outside the years
// 0100-9999 is INVALID_INPUT kScheduleOutOfRange.
Result<std::string> add_schedule_months(std::string_view date, std::int64_t months);

enum class ScheduleFrequency : std::uint8_t { Weekly, Monthly, Quarterly, Yearly };
inline constexpr std::array<std::string_view, 4> kScheduleFrequencyWords{"weekly", "monthly",
                                                                         "quarterly", "yearly"};

std::string_view schedule_frequency_word(ScheduleFrequency frequency);
std::optional<ScheduleFrequency> parse_schedule_frequency(std::string_view word);

// The date of position `index` of a schedule from `start` (a valid date).
// Weekly positions past the calendar fail as add_days does; a month count that
// does not fit 32 signed bits is INVALID_INPUT kScheduleOutOfRange.
Result<std::string> schedule_date(std::string_view start, ScheduleFrequency frequency,
                                  std::uint64_t index);

// The smallest position whose date is on or after `date`: 0 when `date` is on
// or before the start.
Result<std::uint64_t> first_schedule_index_on_or_after(std::string_view start,
                                                       ScheduleFrequency frequency,
                                                       std::string_view date);

struct Schedule {
  std::string start_date;
  ScheduleFrequency frequency = ScheduleFrequency::Monthly;
  std::optional<std::string> end_date;
  std::optional<std::uint64_t> max_count;
  std::uint64_t next_index = 0;
  bool paused = false;
  std::uint64_t created_count = 0;  // documents made from it so far
};

struct ScheduleStep {
  std::string date;
  std::uint64_t index = 0;

  bool operator==(const ScheduleStep&) const = default;
};

// The next date to make and its position; none once max_count documents are
// made or the date at next_index falls after end_date. Pausing does not end a
// schedule, so `paused` is not looked at.
Result<std::optional<ScheduleStep>> next_schedule_step(const Schedule& schedule);

// The steps a run on `run_date` would make, oldest first, at most `limit`: each
// one counts as made for max_count.
Result<std::vector<ScheduleStep>> due_schedule_steps(const Schedule& schedule,
                                                     std::string_view run_date,
                                                     std::uint64_t limit);

// The position a schedule resumed on `date` goes on from: dates missed while it
// was paused are skipped, `date` itself is still made, and it never goes back.
Result<std::uint64_t> resume_schedule_index(const Schedule& schedule, std::string_view date);

// The position a saved schedule goes on from. The same start and frequency
// keep `stored.next_index`; otherwise none made yet starts over at 0, else it
// continues with its first date after `last_date`, the latest one made.
Result<std::uint64_t> rescheduled_next_index(const Schedule& stored,
                                             const std::optional<std::string>& last_date,
                                             std::string_view start, ScheduleFrequency frequency);

}  // namespace tavoro::core
