/*
 * Checks Easter dates and a year's holiday set against literal dates. The holiday tests pass fixed
 * and dated entries separately, since fixed ones get the year put before them and dated ones are
 * filtered by it. Failures are compared by message, which tells a bad date, a year out of range
 * and too many entries apart.
 */
#include "core/holidays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::core {
namespace {

using Days = std::set<std::string>;

TEST(Holidays, EasterFollowsTheGregorianRule) {
  struct Case {
    std::int32_t year;
    std::string_view date;
  };
  // 22 March (1818) and 25 April (2038) are the earliest and latest days Easter can fall on; 100
  // and 9999 are the ends of the accepted range. For 2024 the rule gives h = 4, l = 5 and s = 123,
  // so month 123 / 31 = 3 and day 123 % 31 + 1 = 31.
  const Case cases[] = {{2024, "2024-03-31"}, {2025, "2025-04-20"}, {2000, "2000-04-23"},
                        {1818, "1818-03-22"}, {100, "0100-04-18"},  {2038, "2038-04-25"},
                        {9999, "9999-03-28"}};
  for (const auto& c : cases) EXPECT_EQ(*easter_date(c.year), c.date) << c.year;
  for (std::int32_t year : {99, 10000, -2024, INT32_MAX}) {
    EXPECT_EQ(easter_date(year).error(),
              (EngineError{"INVALID_INPUT", "Year must be between 0100 and 9999"}))
        << year;
  }
}

TEST(Holidays, SundayHolidaysAddTheMonday) {
  const std::vector<std::string_view> fixed{"01-01", "12-25", "12-26"};
  // For 2023 the entry of 2022 is passed over.
  const std::vector<std::string_view> dated{"2022-11-08", "2023-11-13", "2023-01-01"};
  // 1 January 2023 is a Sunday; the dated 2023-01-01 repeats a fixed day.
  EXPECT_EQ(*holiday_dates(2023, fixed, dated),
            (Days{"2023-01-01", "2023-01-02", "2023-11-13", "2023-12-25", "2023-12-26"}));
  // 25 December 2022 is a Sunday, so 26 December is both a holiday and its Monday.
  EXPECT_EQ(*holiday_dates(2022, fixed, {}), (Days{"2022-01-01", "2022-12-25", "2022-12-26"}));
}

TEST(Holidays, ImpossibleEntriesFailTheWholeYear) {
  const std::vector<std::string_view> leap{"02-29"};
  EXPECT_EQ(holiday_dates(2023, leap, {}).error().message,
            "Enter a valid date in YYYY-MM-DD format");
  EXPECT_EQ(*holiday_dates(2024, leap, {}), (Days{"2024-02-29"}));
  const std::vector<std::string_view> bad_dated{"2024-02-30"};
  EXPECT_EQ(holiday_dates(2024, {}, bad_dated).error().message,
            "Enter a valid date in YYYY-MM-DD format");
  EXPECT_EQ(*holiday_dates(2023, {}, bad_dated), Days{});  // another year's entry is skipped
  // The year is padded to "0099-01-01", so the text has the right form and it is the year check
  // that fails.
  EXPECT_EQ(holiday_dates(99, std::vector<std::string_view>{"01-01"}, {}).error().message,
            "Date year must be between 0100 and 9999");
  const std::vector<std::string_view> many(1001, "01-01");
  EXPECT_EQ(holiday_dates(2024, many, {}).error().message,
            "This input is too large. Split it into smaller parts.");
  // The limit of 1,000 covers both lists together: 500 + 500 passes, 500 + 501 does not. Entries
  // are counted before repeated dates merge in the set.
  const std::vector<std::string_view> half(500, "01-01");
  EXPECT_TRUE(holiday_dates(2024, half, half));
  EXPECT_FALSE(holiday_dates(2024, half, std::vector<std::string_view>(501, "2024-01-01")));
}

}  // namespace
}  // namespace tavoro::core
