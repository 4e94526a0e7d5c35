/*
 * Exercises financial years, periods up to a date and day counts, mostly at their edges: start
 * days, leap Februaries and the first and last years that can be written. Results are compared as
 * whole ranges or errors, so a wrong end fails as surely as a wrong start.
 */
#include "core/fiscal_period.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::core {
namespace {

TEST(FiscalPeriod, YearHoldingADate) {
  struct Case {
    const char* date;
    const char* start;
    DateRange expected;
  };
  // The rows place the date after, before and exactly on the start day, then on the last day of a
  // year that ends in February, with and without a 29th.
  const Case cases[] = {
      {"2024-06-15", "01-01", {"2024-01-01", "2024-12-31"}},
      {"2024-06-15", "07-01", {"2023-07-01", "2024-06-30"}},
      {"2024-07-01", "07-01", {"2024-07-01", "2025-06-30"}},
      {"2025-02-28", "03-01", {"2024-03-01", "2025-02-28"}},
      {"2024-02-29", "03-01", {"2023-03-01", "2024-02-29"}},
      // A year starting on 29 February starts on the 28th when there is none.
      {"2023-02-28", "02-29", {"2023-02-28", "2024-02-28"}},
      {"2024-02-28", "02-29", {"2023-02-28", "2024-02-28"}},
      {"2024-02-29", "02-29", {"2024-02-29", "2025-02-27"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fiscal_year_of(c.date, c.start), c.expected) << c.date << " from " << c.start;
  }
}

TEST(FiscalPeriod, RefusesBadDatesAndStarts) {
  const auto bad_start = std::unexpected(invalid_input(kInvalidFiscalYearStart));
  // "0101x" has the right five bytes, so the date parse must refuse it; "1-01" and "01-01 " have
  // the wrong length, and "02-30" is no day even in a leap year.
  for (const char* start : {"13-01", "02-30", "1-01", "01-01 ", "", "0101x"}) {
    EXPECT_EQ(fiscal_year_of("2024-01-01", start), bad_start) << start;
  }
  EXPECT_EQ(fiscal_year_of("2024-1-01", "01-01"),
            std::unexpected(invalid_input("Enter a valid date in YYYY-MM-DD format")));
  // The year before 0100 cannot be written.
  EXPECT_FALSE(fiscal_year_of("0100-01-01", "07-01"));
  // The year starting 9999-07-01 would need the start in year 10000 to find its end.
  EXPECT_FALSE(fiscal_year_of("9999-12-31", "07-01"));
}

TEST(FiscalPeriod, PeriodSoFar) {
  EXPECT_EQ(period_so_far(PeriodKind::Month, "2024-03-17", "01-01"),
            (DateRange{"2024-03-01", "2024-03-17"}));
  EXPECT_EQ(period_so_far(PeriodKind::Bimonth, "2024-04-02", "01-01"),
            (DateRange{"2024-03-01", "2024-04-02"}));
  EXPECT_EQ(period_so_far(PeriodKind::Bimonth, "2024-01-31", "01-01"),
            (DateRange{"2024-01-01", "2024-01-31"}));
  EXPECT_EQ(period_so_far(PeriodKind::Bimonth, "2024-12-05", "01-01"),
            (DateRange{"2024-11-01", "2024-12-05"}));
  // 10 February lies before the 1 March start, so the period reaches back into 2023.
  EXPECT_EQ(period_so_far(PeriodKind::Year, "2024-02-10", "03-01"),
            (DateRange{"2023-03-01", "2024-02-10"}));
  EXPECT_EQ(parse_period_kind("bimonth"), PeriodKind::Bimonth);
  EXPECT_EQ(parse_period_kind("quarter"), std::nullopt);
}

TEST(FiscalPeriod, DayCountIncludesBothEnds) {
  EXPECT_EQ(period_day_count("2024-01-01", "2024-12-31"), 366);
  EXPECT_EQ(period_day_count("2024-03-05", "2024-03-05"), 1);
  // An end one day before the start gives -1 + 1, which is 0 and no error.
  EXPECT_EQ(period_day_count("2024-03-05", "2024-03-04"), 0);
  EXPECT_FALSE(period_day_count("2024-02-30", "2024-03-04"));
}

}  // namespace
}  // namespace tavoro::core
