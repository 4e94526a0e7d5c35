/*
 * Pins the edges of the book date helpers: the longest range, leap days, the end of the calendar,
 * and input that is short or malformed. Refusals are checked by message where callers would see
 * one, and by plain failure elsewhere.
 */
#include "core/book_dates.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tavoro::core {
namespace {

// The wording expected from parse_iso_date, which the helpers are to pass on unchanged.
constexpr std::string_view kDateForm = "Enter a valid date in YYYY-MM-DD format";

TEST(BookDates, DatesBetweenCountsBothEndsWithinEightHundredDays) {
  const auto one = dates_between("2024-01-01", "2024-01-01");
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, std::vector<std::string>{"2024-01-01"});

  // 2024 has 366 days and 2025 has 365, so 1 January 2026 is day 731; 69 more reach 11 March,
  // exactly 800 days after the start and 801 dates in all.
  const auto longest = dates_between("2024-01-01", "2026-03-11");
  ASSERT_TRUE(longest);
  ASSERT_EQ(longest->size(), 801u);
  // January fills indexes 0 to 30 and 1 February is index 31, so index 59 is the leap day.
  EXPECT_EQ((*longest)[59], "2024-02-29");
  EXPECT_EQ(longest->back(), "2026-03-11");

  // One day too long (801) and one day backwards (-1): the nearest refused value on each side of
  // the range.
  for (const auto& [start, end] :
       {std::pair{"2024-01-01", "2026-03-12"}, std::pair{"2024-01-02", "2024-01-01"}}) {
    const auto refused = dates_between(start, end);
    ASSERT_FALSE(refused) << start << " " << end;
    EXPECT_EQ(refused.error(), invalid_input(kDateRangeMessage));
  }
  // The start does not exist in the calendar, so the date message wins over the range message.
  EXPECT_EQ(dates_between("2024-02-30", "2024-03-01").error().message, kDateForm);
}

TEST(BookDates, NextDateCrossesMonthsAndStopsAtTheCalendarEnd) {
  EXPECT_EQ(*next_date("2024-02-28"), "2024-02-29");
  EXPECT_EQ(*next_date("2023-12-31"), "2024-01-01");
  // The first has no following day in the calendar; the second is no date to begin with.
  EXPECT_FALSE(next_date("9999-12-31"));
  EXPECT_FALSE(next_date("not a date"));
}

TEST(BookDates, SplitReadsEachPartOrFallsBackToItsDefault) {
  struct Case {
    std::string_view text;
    CalendarDay parts;
  };
  // Each part falls back on its own: a bad month leaves year and day as read. In "-999-03-15" the
  // minus sign takes one of the four year bytes, so month and day stay at their usual places.
  const Case cases[] = {
      {"2024-03-15", {2024, 3, 15}},
      {"2024-xx-15", {2024, 1, 15}},
      {"abcd-03-yy", {1970, 3, 1}},
      {"-999-03-15", {-999, 3, 15}},
      {"2024-03", {2024, 3, 1}},  // never read past a short text
      {"", {1970, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_iso_date(c.text), c.parts) << c.text;
}

TEST(BookDates, ClampedDateKeepsTheDayInsideItsMonth) {
  EXPECT_EQ(*clamped_date(2023, 2, 31), "2023-02-28");
  EXPECT_EQ(*clamped_date(2024, 2, 31), "2024-02-29");
  EXPECT_EQ(*clamped_date(2000, 2, 30), "2000-02-29");
  EXPECT_EQ(*clamped_date(2100, 2, 29), "2100-02-28");
  EXPECT_EQ(*clamped_date(2024, 4, 0), "2024-04-01");
  EXPECT_EQ(*clamped_date(2024, 11, 31), "2024-11-30");
  // Two repairs at once: the year is padded to four digits and day 40 is lowered to 31.
  EXPECT_EQ(*clamped_date(999, 12, 40), "0999-12-31");
  // Only the day is clamped. A wrong month or year must fail, including year 99, which pads to
  // "0099", and the smallest 64-bit value, whose negation needs care.
  for (const auto& [year, month] : {std::pair<std::int64_t, std::uint32_t>{2024, 13},
                                    {2024, 0},
                                    {99, 1},
                                    {10000, 1},
                                    {-5, 1},
                                    {INT64_MIN, 1}}) {
    EXPECT_FALSE(clamped_date(year, month, 5)) << year << "-" << month;
  }
  EXPECT_EQ(clamped_date(2024, 13, 5).error().message, kDateForm);
}

TEST(BookDates, JsonTextDateTakesOnlyAValidDateMember) {
  EXPECT_EQ(json_text_date(R"({"date":"2024-02-29","x":1})"), "2024-02-29");
  // In turn: an impossible date, a number, another member name, an array, broken JSON and empty
  // text.
  for (std::string_view text : {R"({"date":"2024-02-30"})", R"({"date":20240229})",
                                R"({"day":"2024-02-29"})", R"(["2024-02-29"])", "{", ""}) {
    EXPECT_EQ(json_text_date(text), std::nullopt) << text;
  }
}

TEST(BookDates, OptionalDateMemberRefusesOnlyABadDateText) {
  // A null, a number and a missing member all mean no date, while "31/01" is text and so must be a
  // readable date.
  const Json object{{"date", "2024-01-31"}, {"none", nullptr}, {"number", 5}, {"bad", "31/01"}};
  EXPECT_EQ(*optional_date_member(object, "date"), "2024-01-31");
  EXPECT_EQ(*optional_date_member(object, "missing"), std::nullopt);
  EXPECT_EQ(*optional_date_member(object, "none"), std::nullopt);
  EXPECT_EQ(*optional_date_member(object, "number"), std::nullopt);
  EXPECT_EQ(optional_date_member(object, "bad").error().message, kDateForm);
}

}  // namespace
}  // namespace tavoro::core
