/*
 * Pins the schedule arithmetic to dates worked out by hand, from single month additions up to the
 * position a changed schedule goes on from. Two small builders supply the input: one makes a
 * schedule without end or count, the other lists the first dates of a schedule. Tests of the state
 * rules then set only the fields they are about, often changing one schedule between expectations,
 * so the order of lines inside such a test matters. Results are dereferenced directly where
 * success is expected, and failures are compared as error values.
 */
#include "core/schedule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::core {
namespace {

using enum ScheduleFrequency;

// The texts are spelled out rather than taken from the header's constants, so a change of wording
// there fails these tests.
const EngineError kOutOfRange{"INVALID_INPUT", "Schedule date is out of range"};
const EngineError kBadDate{"INVALID_INPUT", "Invalid schedule date"};

Schedule schedule_of(std::string_view start, ScheduleFrequency frequency) {
  Schedule schedule;
  schedule.start_date = start;
  schedule.frequency = frequency;
  return schedule;
}

// A failed position puts its error message in the list, so the comparison shows it as a wrong
// entry instead of dereferencing an error.
std::vector<std::string> dates_of(std::string_view start, ScheduleFrequency frequency, int count) {
  std::vector<std::string> dates;
  for (int i = 0; i < count; ++i) {
    const auto date = schedule_date(start, frequency, static_cast<std::uint64_t>(i));
    dates.push_back(date ? *date : date.error().message);
  }
  return dates;
}

TEST(Schedule, AddMonthsKeepsTheDayOrTakesTheMonthEnd) {
  struct Case {
    std::string_view date;
    std::int64_t months;
    std::string_view expected;
  };
  // The rows pair each clamp with a case that keeps the day: 2024-02-29 plus 12 months lands on
  // the 28th, plus 48 on a leap day again. The last two sit just inside the supported years.
  const Case cases[] = {
      {"2025-01-31", 1, "2025-02-28"},   {"2024-01-31", 1, "2024-02-29"},
      {"2025-03-31", -1, "2025-02-28"},  {"2025-03-31", 0, "2025-03-31"},
      {"2024-11-30", 3, "2025-02-28"},   {"2024-02-29", 12, "2025-02-28"},
      {"2024-02-29", 48, "2028-02-29"},  {"2025-12-15", 1, "2026-01-15"},
      {"2025-01-15", -13, "2023-12-15"}, {"9999-11-30", 1, "9999-12-30"},
      {"0100-02-28", -1, "0100-01-28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(*add_schedule_months(c.date, c.months), c.expected) << c.date << " " << c.months;
  }
  // One month past either end of the range: 10000-01 and 0099-12. The count of 2^62 must also end
  // as an error and not wrap into some date.
  EXPECT_EQ(add_schedule_months("9999-12-01", 1).error(), kOutOfRange);
  EXPECT_EQ(add_schedule_months("0100-01-31", -1).error(), kOutOfRange);
  EXPECT_EQ(add_schedule_months("2025-01-01", std::int64_t{1} << 62).error(), kOutOfRange);
  // Well formed, but February has no 30th, so the form alone is not enough.
  EXPECT_EQ(add_schedule_months("2025-02-30", 1).error(), kBadDate);
  EXPECT_EQ(add_schedule_months("soon", 1).error(), kBadDate);
}

TEST(Schedule, DatesAreCountedFromTheStartNeverFromThePreviousDate) {
  // Position 2 is the start plus two months, March 31; counted from February 28 it would have been
  // March 28.
  EXPECT_EQ(dates_of("2025-01-31", Monthly, 4),
            (std::vector<std::string>{"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"}));
  EXPECT_EQ(dates_of("2024-02-29", Yearly, 5),
            (std::vector<std::string>{"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28",
                                      "2028-02-29"}));
  EXPECT_EQ(dates_of("2024-11-30", Quarterly, 3),
            (std::vector<std::string>{"2024-11-30", "2025-02-28", "2025-05-30"}));
  EXPECT_EQ(dates_of("2025-12-29", Weekly, 3),
            (std::vector<std::string>{"2025-12-29", "2026-01-05", "2026-01-12"}));
  // 2'147'483'648 is 2^31, one more than a signed 32-bit count holds. In the yearly case the index
  // fits, but 200'000'000 × 12 months does not.
  EXPECT_EQ(schedule_date("2025-01-01", Monthly, 2'147'483'648).error(), kOutOfRange);
  EXPECT_EQ(schedule_date("2025-01-01", Yearly, 200'000'000).error(), kOutOfRange);
  EXPECT_EQ(schedule_date("2025-01-01", Weekly, UINT64_MAX).error().message,
            "Date is outside the supported range");
}

TEST(Schedule, FirstIndexOnOrAfterIsTheSmallestReachingTheDate) {
  struct Case {
    std::string_view start;
    ScheduleFrequency frequency;
    std::string_view date;
    std::uint64_t expected;
  };
  // Clamped starts are the hard rows. From 2025-01-31 the positions are January 31, February 28
  // and March 31, so March 1 needs position 2. In the last row position 516'557 is 9999-12-31 and
  // the one before it 9999-12-24, which falls short of the 25th.
  const Case cases[] = {
      {"2025-01-15", Monthly, "2025-01-01", 0},   {"2025-01-15", Monthly, "2025-01-15", 0},
      {"2025-01-15", Monthly, "2025-01-16", 1},   {"2025-01-15", Monthly, "2025-06-15", 5},
      {"2025-01-31", Monthly, "2025-03-01", 2},   {"2025-01-31", Monthly, "2025-02-28", 1},
      {"2025-06-02", Weekly, "2025-06-20", 3},    {"2024-02-29", Yearly, "2028-02-29", 4},
      {"2024-02-29", Yearly, "2028-02-28", 4},    {"2024-02-29", Yearly, "2027-03-01", 4},
      {"2025-01-01", Quarterly, "2025-12-31", 4}, {"0100-01-01", Weekly, "9999-12-25", 516'557},
  };
  for (const Case& c : cases) {
    const auto index = first_schedule_index_on_or_after(c.start, c.frequency, c.date);
    ASSERT_TRUE(index) << c.date;
    EXPECT_EQ(*index, c.expected) << c.start << " " << c.date;
    // The definition itself: the date at the answer reaches, the one before does not.
    EXPECT_GE(*schedule_date(c.start, c.frequency, *index), c.date);
    // Dates of this fixed width sort as text in calendar order, so comparing strings is enough.
    // Position 0 has none before it, and subtracting one would wrap.
    if (*index > 0) {
      EXPECT_LT(*schedule_date(c.start, c.frequency, *index - 1), c.date);
    }
  }
}

TEST(Schedule, NextStepEndsAtTheCountOrTheEndDate) {
  Schedule weekly = schedule_of("2025-01-06", Weekly);
  weekly.max_count = 3;
  weekly.next_index = 3;
  weekly.created_count = 3;
  EXPECT_EQ(*next_schedule_step(weekly), std::nullopt);
  // The count is held against the documents made, not the position: three made of five leaves
  // position 3, which is January 6 plus 21 days.
  weekly.max_count = 5;
  EXPECT_EQ(*next_schedule_step(weekly), (ScheduleStep{"2025-01-27", 3}));
  // A document deleted since brings the date back without moving the position.
  weekly.max_count = 3;
  weekly.created_count = 2;
  EXPECT_EQ(*next_schedule_step(weekly), (ScheduleStep{"2025-01-27", 3}));

  Schedule monthly = schedule_of("2025-01-10", Monthly);
  // The end date is inclusive: position 2 falls exactly on it and is still made, position 3 is
  // not.
  monthly.end_date = "2025-03-10";
  monthly.next_index = 2;
  EXPECT_EQ(*next_schedule_step(monthly), (ScheduleStep{"2025-03-10", 2}));
  monthly.next_index = 3;
  EXPECT_EQ(*next_schedule_step(monthly), std::nullopt);
  // A paused schedule still has its next date: pausing is not ending.
  monthly.next_index = 1;
  monthly.paused = true;
  EXPECT_EQ(*next_schedule_step(monthly), (ScheduleStep{"2025-02-10", 1}));
}

TEST(Schedule, DueStepsStopAtTheRunDateTheCountAndTheLimit) {
  Schedule monthly = schedule_of("2025-01-10", Monthly);
  const auto due = *due_schedule_steps(monthly, "2025-04-15", 100);
  ASSERT_EQ(due.size(), 4U);
  EXPECT_EQ(due.front(), (ScheduleStep{"2025-01-10", 0}));
  EXPECT_EQ(due.back(), (ScheduleStep{"2025-04-10", 3}));
  EXPECT_EQ(due_schedule_steps(monthly, "2025-04-15", 2)->size(), 2U);
  // One made out of three leaves room for two, so positions 1 and 2 come back although the run
  // date would allow positions up to 11.
  monthly.max_count = 3;
  monthly.created_count = 1;
  monthly.next_index = 1;
  const auto capped = *due_schedule_steps(monthly, "2025-12-31", 100);
  ASSERT_EQ(capped.size(), 2U);
  EXPECT_EQ(capped.back(), (ScheduleStep{"2025-03-10", 2}));
  // Position 1 is February 10, a day after this run date: nothing due is an empty list, not an
  // error.
  EXPECT_TRUE(due_schedule_steps(monthly, "2025-02-09", 100)->empty());
}

TEST(Schedule, ResumeSkipsMissedDatesAndNeverGoesBack) {
  Schedule monthly = schedule_of("2025-01-15", Monthly);
  monthly.next_index = 2;
  // June 15 is position 5 itself and is still made. A date before the start would give 0, so the
  // stored position 2 wins.
  EXPECT_EQ(*resume_schedule_index(monthly, "2025-06-15"), 5U);
  EXPECT_EQ(*resume_schedule_index(monthly, "2025-01-01"), 2U);
  Schedule weekly = schedule_of("2025-06-02", Weekly);
  weekly.next_index = 1;
  EXPECT_EQ(*resume_schedule_index(weekly, "2025-06-20"), 3U);
  weekly.next_index = 9;
  EXPECT_EQ(*resume_schedule_index(weekly, "2025-06-20"), 9U);
}

TEST(Schedule, ARescheduleGoesOnAfterTheLastDateMade) {
  Schedule stored = schedule_of("2024-11-01", Monthly);
  stored.next_index = 7;
  const std::optional<std::string> last = "2025-05-01";
  // With the new start, May 1 is position 4 and already made, so 5 is next. Starting on the 10th,
  // position 4 is May 10, still after the last date.
  EXPECT_EQ(*rescheduled_next_index(stored, last, "2025-01-01", Monthly), 5U);
  EXPECT_EQ(*rescheduled_next_index(stored, last, "2025-01-10", Monthly), 4U);
  EXPECT_EQ(*rescheduled_next_index(stored, last, "2024-11-01", Monthly), 7U);
  // May 1 is 181 days after the start; 25 weeks reach only day 175, so position 26, on May 2, is
  // the first after it.
  EXPECT_EQ(*rescheduled_next_index(stored, last, "2024-11-01", Weekly), 26U);
  EXPECT_EQ(*rescheduled_next_index(stored, std::nullopt, "2025-01-10", Monthly), 0U);
  EXPECT_EQ(*rescheduled_next_index(stored, last, "2026-01-01", Monthly), 0U);
}

}  // namespace
}  // namespace tavoro::core
