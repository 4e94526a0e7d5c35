/*
 * Holds the date functions to worked examples and to the exact error a refusal gives. Tables of
 * cases run through one loop, and the text streamed after an expectation names the case that
 * failed. The tests share only the constant errors below, so they can run in any order.
 */
#include "core/dates.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::core {
namespace {

// All five errors carry the code INVALID_INPUT, so the message alone tells them apart; comparing
// codes would pass with the wrong refusal.
const EngineError kForm{"INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format"};
const EngineError kYear{"INVALID_INPUT", "Date year must be between 0100 and 9999"};
const EngineError kInvalid{"INVALID_INPUT", "Invalid date"};
const EngineError kRange{"INVALID_INPUT", "Date is outside the supported range"};
const EngineError kPeriod{"INVALID_INPUT",
                          "Enter valid dates or one period preset, using the book's time zone."};

TEST(Dates, ParseAcceptsRealDaysOnly) {
  // 2000 is divisible by 400 and has a 29 February; 1900, among the bad texts below, is divisible
  // by 100 but not 400 and has none.
  for (std::string_view good :
       {"2024-02-29", "2000-02-29", "0100-01-01", "9999-12-31", "2023-12-31", "2024-04-30"}) {
    EXPECT_EQ(*parse_iso_date(good), good);
  }
  struct Case {
    std::string_view text;
    EngineError error;
  };
  // The two year errors go to real days in good form whose year is too early. "+202-01-05" is ten
  // bytes long with its hyphens in place, so it takes a digit check to refuse it.
  const Case bad[] = {
      {"2023-02-29", kForm},     {"1900-02-29", kForm},
      {"2024-13-01", kForm},     {"2024-00-10", kForm},
      {"2024-04-31", kForm},     {"2024-01-00", kForm},
      {"2024-1-05", kForm},      {"2024/01/05", kForm},
      {"2024-01-05 ", kForm},    {"", kForm},
      {"2024-01", kForm},        {"+202-01-05", kForm},
      {"２０２４-01-05", kForm}, {"0099-12-31", kYear},
      {"0000-01-01", kYear},
  };
  for (const auto& c : bad) EXPECT_EQ(parse_iso_date(c.text).error(), c.error) << c.text;
}

TEST(Dates, DayArithmeticCrossesMonthsYearsAndLimits) {
  struct Case {
    std::string_view date;
    std::int64_t days;
    std::string_view expected;
  };
  // The whole range spans 3'615'899 days, so one day fewer from its start lands on 30 December
  // 9999. 2024 is a leap year, hence 366 days to the next 1 January.
  const Case cases[] = {
      {"2024-01-31", 1, "2024-02-01"},         {"2024-03-01", -1, "2024-02-29"},
      {"2023-03-01", -1, "2023-02-28"},        {"2024-12-31", 1, "2025-01-01"},
      {"2024-01-01", 366, "2025-01-01"},       {"1970-01-01", -1, "1969-12-31"},
      {"0100-01-01", 3'615'898, "9999-12-30"}, {"2024-05-05", 0, "2024-05-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(*add_days(c.date, c.days), c.expected) << c.date;
  // The two ends fail differently: the day before the first is in year 99, a year error, while the
  // day after the last has the five-digit year 10000, which does not fit the form.
  EXPECT_EQ(add_days("0100-01-01", -1).error(), kYear);
  EXPECT_EQ(add_days("9999-12-31", 1).error(), kForm);
  EXPECT_EQ(add_days("2024-01-01", -800'000).error(), kYear);  // before the year 0
  // The range error must come before any overflow: INT64_MAX added to a positive day number does
  // not fit 64 bits. Twenty million days, over 54,000 years, would fit and is refused all the
  // same.
  for (std::int64_t huge : {INT64_MAX, INT64_MIN, std::int64_t{20'000'000}}) {
    EXPECT_EQ(add_days("2024-01-01", huge).error(), kRange) << huge;
  }
  EXPECT_EQ(add_days("2024-02-30", 1).error(), kInvalid);
}

// Month counts step across years, and a text without a month has none.
TEST(Dates, MonthCountsStepAcrossYears) {
  // December 2024 counts as 2024 * 12 + 11 = 24299. One more is 24300 = 2025 * 12, January 2025;
  // eleven fewer is 24288, January 2024.
  const std::optional<std::uint32_t> december = month_count("2024-12-31");
  ASSERT_TRUE(december);
  EXPECT_EQ(month_count("2024-12"), december);
  EXPECT_EQ(month_of_count(*december + 1), "2025-01");
  EXPECT_EQ(month_of_count(*december - 11), "2024-01");
  EXPECT_EQ(month_of_count(*month_count("0100-01-01")), "0100-01");
  for (const std::string_view text :
       {"2024-13-01", "2024-00", "2024-1", "2024/12", "abcd-12", ""}) {
    EXPECT_EQ(month_count(text), std::nullopt) << text;
  }
}

TEST(Dates, DaysBetweenAndWeekdays) {
  EXPECT_EQ(*days_between("2024-01-01", "2024-03-01"), 60);
  EXPECT_EQ(*days_between("2024-03-01", "2024-01-01"), -60);
  EXPECT_EQ(*days_between("2024-03-01", "2024-03-01"), 0);
  EXPECT_EQ(*days_between("0100-01-01", "9999-12-31"), 3'615'899);
  EXPECT_EQ(days_between("2024-01-01", "24-01-01").error(), kInvalid);
  EXPECT_EQ(days_between("2024-1-1", "2024-01-01").error(), kInvalid);

  struct Case {
    std::string_view date;
    int weekday;
  };
  // Days before 1970 have negative numbers, and a C++ remainder keeps the sign: 0100-01-01 is day
  // -683003, (-683003 + 4) % 7 is -2, and adding 7 gives Friday, 5.
  const Case weekdays[] = {{"2024-01-07", 0}, {"2024-01-08", 1}, {"2024-01-13", 6},
                           {"1970-01-01", 4}, {"1969-12-31", 3}, {"0100-01-01", 5},
                           {"9999-12-31", 5}};
  for (const auto& c : weekdays) EXPECT_EQ(*weekday_number(c.date), c.weekday) << c.date;
  EXPECT_EQ(weekday_number("short").error(), kInvalid);
}

TEST(Dates, DateFromTextReadsTheParts) {
  EXPECT_EQ(*date_from_text("0100-02-03"), (CalendarDay{100, 2, 3}));
  // "0099-01-01" gets the same "Invalid date" as the rest, although parse_iso_date would name its
  // year.
  for (std::string_view bad : {"", "2", "2024-02-3", "0099-01-01", "2024-02-30"}) {
    EXPECT_EQ(date_from_text(bad).error(), kInvalid) << bad;
  }
}

TEST(Dates, DayMonthYearTextAsTheInterfaceWritesIt) {
  EXPECT_EQ(*day_month_year_text("2026-05-29"), "29 May 2026");
  EXPECT_EQ(*day_month_year_text("2026-01-05"), "5 Jan 2026");
  EXPECT_EQ(day_month_year_text("2026-02-30").error(), kInvalid);
}

TEST(Dates, TextOrderIsByteOrder) {
  EXPECT_TRUE(text_le("2024-01-31", "2024-02-01"));
  EXPECT_TRUE(text_le("2024-01-31", "2024-01-31"));
  EXPECT_FALSE(text_le("2024-02-01", "2024-01-31"));
  EXPECT_TRUE(text_le("z", "\xC3\xA9"));  // bytes compare unsigned
}

TEST(Dates, MonthLabelsRunBackOldestFirst) {
  using Labels = std::vector<std::string>;
  EXPECT_EQ(*month_labels_back(2024, 2, 3), (Labels{"2023-12", "2024-01", "2024-02"}));
  EXPECT_EQ(*month_labels_back(2024, 2, 1), (Labels{"2024-02"}));
  EXPECT_EQ(*month_labels_back(2024, 2, 0), Labels{});
  EXPECT_EQ(*month_labels_back(100, 3, 3), (Labels{"0100-01", "0100-02", "0100-03"}));
  // The count includes the base month, so 120 labels begin 119 months back: 24289 - 119 = 24170 =
  // 2014 * 12 + 2, March 2014.
  EXPECT_EQ(month_labels_back(2024, 2, 120)->front(), "2014-03");
  EXPECT_EQ(month_labels_back(100, 3, 4).error(), kRange);
  EXPECT_EQ(month_labels_back(2024, 13, 1).error(), kRange);
  EXPECT_EQ(month_labels_back(2024, 0, 1).error(), kRange);
  EXPECT_EQ(month_labels_back(10000, 1, 1).error(), kRange);
}

TEST(Dates, PeriodDays) {
  EXPECT_EQ(*period_day(2024, 2, 29), "2024-02-29");
  EXPECT_EQ(*period_day(100, 1, 1), "0100-01-01");
  // The parameters are 64-bit while CalendarDay holds a 32-bit year, so INT64_MAX checks that a
  // wide year is refused, not cut down.
  for (auto [y, m, d] : {std::array<std::int64_t, 3>{2023, 2, 29},
                         {2024, 13, 1},
                         {2024, 0, 1},
                         {99, 12, 31},
                         {10000, 1, 1},
                         {2024, 1, 32},
                         {2024, 1, -1},
                         {INT64_MAX, 1, 1}}) {
    EXPECT_EQ(period_day(y, m, d).error(), kPeriod) << y << "-" << m << "-" << d;
  }

  struct Shift {
    std::int64_t year, month, shift;
    std::string_view expected;
  };
  const Shift shifts[] = {{2024, 1, -1, "2023-12-01"},  {2024, 1, 0, "2024-01-01"},
                          {2024, 12, 1, "2025-01-01"},  {2024, 3, -14, "2023-01-01"},
                          {2024, 3, -15, "2022-12-01"}, {2024, 11, 26, "2027-01-01"}};
  for (const auto& s : shifts) {
    EXPECT_EQ(*month_start_shifted(s.year, s.month, s.shift), s.expected) << s.shift;
  }
  EXPECT_EQ(month_start_shifted(100, 1, -1).error(), kPeriod);
  EXPECT_EQ(month_start_shifted(2024, 13, 0).error(), kPeriod);
  EXPECT_EQ(month_start_shifted(2024, 1, INT64_MIN).error(), kPeriod);

  EXPECT_EQ(*day_before("2024-03-01"), "2024-02-29");
  EXPECT_EQ(day_before("0100-01-01").error(), kPeriod);
  EXPECT_EQ(day_before("not a date").error(), kPeriod);

  EXPECT_EQ(*optional_period_date(std::nullopt), std::nullopt);
  EXPECT_EQ(*optional_period_date("2024-05-01"), "2024-05-01");
  // The error of parse_iso_date comes through unchanged here, where period_day answers the year 99
  // with the period error.
  EXPECT_EQ(optional_period_date("0099-05-01").error(), kYear);
}

TEST(Dates, DayNumbersRoundTrip) {
  EXPECT_EQ(days_from_civil(CalendarDay{1970, 1, 1}), 0);
  // Thirty years of 365 days and 7 leap days make 10957; January and February 2000 add 31 + 29.
  EXPECT_EQ(days_from_civil(CalendarDay{2000, 3, 1}), 11017);
  EXPECT_EQ(*date_from_days(11017), "2000-03-01");
  EXPECT_EQ(*date_from_days(days_from_civil(CalendarDay{9999, 12, 31})), "9999-12-31");
  EXPECT_EQ(date_from_days(INT64_MIN).error(), kRange);
}

}  // namespace
}  // namespace tavoro::core
