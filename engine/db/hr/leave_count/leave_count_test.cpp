// The leave day count over a book with no country pack, so the only holidays
// are the ones a test stores: rest days and holidays skipped with the half days
// they carry, the months unit, pay-tier pieces, and leave years of the calendar
// or from 1 July; and the month arithmetic the leave checks share.
#include "db/hr/leave_count/leave_count.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/book_dates.hpp"
#include "db/hr_links/testing/hr_settings_fixture.hpp"

namespace tavoro::db {
namespace {

// Runs count_leave_days on the fixture's book and compares the outcome as short text, so one
// expectation covers a whole list of pieces or groups. Tests that look at the days used afterwards
// call it directly, since the fixture's count() raises only its own copy. Settings and holidays
// are stored part-way through some tests and change each later count in them, so the order of
// statements matters. The last two tests check the date arithmetic alone and need no book.
const std::vector<std::uint8_t> kWeekend{6, 7};

// The defaults matter to the expected rates: an "upfront" type without tiers is expected at 10000
// throughout, while accrual "none" without tiers is expected at 0 further down.
LeaveTypeInput type_of(std::string unit, std::string accrual = "upfront",
                       std::vector<LeavePayTier> tiers = {}) {
  return LeaveTypeInput{
      .unit = std::move(unit), .accrual = std::move(accrual), .pay_tiers = std::move(tiers)};
}

// Half of 6 March at full pay reads "03-06 500@10000". The year is cut off, so the test that
// crosses a year compares split_text instead.
std::string pieces_text(const std::vector<LeaveDayPiece>& pieces) {
  std::string out;
  for (const LeaveDayPiece& piece : pieces) {
    out += (out.empty() ? "" : "; ") + piece.date.substr(5) + " " +
           std::to_string(piece.days_milli) + "@" + std::to_string(piece.pay_bps);
  }
  return out;
}

// Keeps the whole leave-year label, which is a year such as 2025 or a date such as 2025-07-01.
std::string split_text(const std::vector<LeaveSplit>& split) {
  std::string out;
  for (const LeaveSplit& line : split) {
    out += (out.empty() ? "" : "; ") + line.leave_year + " " + std::to_string(line.days_milli) +
           "@" + std::to_string(line.pay_bps);
  }
  return out;
}

class LeaveCountTest : public test_support::HrSettingsTest {
 protected:
  // Returns a value, so it cannot use the ASSERT macros, which need a void function. A failed
  // count is recorded with its message and gives an empty result, and the test goes on.
  LeaveDayCount count(const LeaveTypeInput& type, std::string_view first, std::string_view last,
                      bool half_first = false, bool half_last = false,
                      std::map<std::string, std::uint32_t> used = {}) {
    const auto counted =
        count_leave_days(*ctx, kWeekend, type, first, last, half_first, half_last, used);
    EXPECT_TRUE(counted) << first << " " << last << ": " << counted.error().message;
    return counted ? *counted : LeaveDayCount{};
  }

  // The name, source and archived flag are fixed, so a test chooses only the date.
  void store_holiday(std::string_view date) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO holidays(date,name,source,archived) "
                            "VALUES(?,'Closing day','company',0)",
                            {SqlValue(std::string(date))}));
  }
};

// 2025-03-06 is a Thursday; 8 and 9 March the weekend.
TEST_F(LeaveCountTest, WorkingDaysSkipRestDaysAndHolidaysWithTheHalfDaysOnThem) {
  const LeaveTypeInput annual = type_of("working_days");
  struct Case {
    std::string_view first;
    std::string_view last;
    bool half_first;
    bool half_last;
    std::string pieces;
  };
  // In order: a half first day; a half day lost with the Saturday it falls on, so Monday stays
  // whole; the same with a Sunday at the end; one day with both flags, still 500; and a weekend
  // alone, which gives no pieces and no error.
  for (const Case& c : {
           Case{"2025-03-06", "2025-03-11", true, false,
                "03-06 500@10000; 03-07 1000@10000; 03-10 1000@10000; 03-11 1000@10000"},
           Case{"2025-03-08", "2025-03-11", true, false, "03-10 1000@10000; 03-11 1000@10000"},
           Case{"2025-03-06", "2025-03-09", false, true, "03-06 1000@10000; 03-07 1000@10000"},
           Case{"2025-03-06", "2025-03-06", true, true, "03-06 500@10000"},
           Case{"2025-03-08", "2025-03-09", false, false, ""},
       }) {
    const LeaveDayCount counted = count(annual, c.first, c.last, c.half_first, c.half_last);
    EXPECT_EQ(pieces_text(counted.day_pieces), c.pieces) << c.first << " " << c.last;
  }
  EXPECT_EQ(count(annual, "2025-03-06", "2025-03-11", true).days_milli, 3500u);

  // Monday now drops out as well, which takes the 3500 above down to 2500.
  store_holiday("2025-03-10");
  EXPECT_EQ(count(annual, "2025-03-06", "2025-03-11", true).days_milli, 2500u);
  // Six dates with the first one halved: 500 + 5 * 1000 = 5500.
  const LeaveDayCount calendar = count(type_of("calendar_days"), "2025-03-06", "2025-03-11", true);
  EXPECT_EQ(calendar.days_milli, 5500u) << "calendar days count the weekend and the holiday";
  EXPECT_EQ(split_text(calendar.split), "2025 5500@10000");
}

TEST_F(LeaveCountTest, TheMonthsUnitCountsWholeMonthsAndThirtiethsOfTheRest) {
  const LeaveTypeInput maternity = type_of("months", "upfront", {{3000, 10000}});
  // Starts above zero so that an unchanged figure can be told from one never set. 500 plus the
  // request's 3000 passes the 3000 tier, yet the whole request keeps the rate of its start.
  std::map<std::string, std::uint32_t> used{{"2025", 500}};
  const auto three =
      count_leave_days(*ctx, kWeekend, maternity, "2025-01-01", "2025-03-31", false, false, used);
  ASSERT_TRUE(three) << three.error().message;
  EXPECT_EQ(three->days_milli, 3000u);
  EXPECT_EQ(three->day_pieces.size(), 90u) << "every date, weekends included";
  EXPECT_EQ(split_text(three->split), "2025 3000@10000");
  EXPECT_EQ(used.at("2025"), 500u) << "the months unit does not raise the days used";
  // Three months and ten days, then ten days alone: ten thirtieths of 1000 truncate to 333.
  EXPECT_EQ(count(maternity, "2025-01-01", "2025-04-10").days_milli, 3333u);
  EXPECT_EQ(count(maternity, "2025-01-01", "2025-01-10").days_milli, 333u);
  // With 3000 already used the only tier is spent, so the request is counted but paid at 0.
  EXPECT_EQ(split_text(
                count(maternity, "2025-01-01", "2025-01-10", false, false, {{"2025", 3000}}).split),
            "2025 333@0");
}

TEST_F(LeaveCountTest, ADayIsCutWhereAPayTierEnds) {
  const LeaveTypeInput sick = type_of("working_days", "upfront", {{7000, 10000}, {7000, 5000}});
  // Leaves 500 of the first tier. Monday is cut into 500 at 10000 and 500 at 5000, Tuesday falls
  // wholly in the second tier, and the days used end at 6500 + 2000 = 8500.
  std::map<std::string, std::uint32_t> used{{"2025", 6500}};
  const auto counted =
      count_leave_days(*ctx, kWeekend, sick, "2025-03-10", "2025-03-11", false, false, used);
  ASSERT_TRUE(counted) << counted.error().message;
  EXPECT_EQ(pieces_text(counted->day_pieces), "03-10 500@10000; 03-10 500@5000; 03-11 1000@5000");
  EXPECT_EQ(split_text(counted->split), "2025 500@10000; 2025 1500@5000");
  EXPECT_EQ(counted->days_milli, 2000u);
  EXPECT_EQ(used.at("2025"), 8500u);
  // 14000 is the end of both tiers: the days are still counted, at rate 0 and without a cut.
  EXPECT_EQ(
      split_text(count(sick, "2025-03-10", "2025-03-11", false, false, {{"2025", 14000}}).split),
      "2025 2000@0");
  const LeaveTypeInput unpaid{.unit = "working_days", .accrual = "none", .pauses_accrual = true};
  EXPECT_EQ(split_text(count(unpaid, "2025-03-10", "2025-03-10").split), "2025 1000@0");
  // 4500 used of 5000 would cut the first day if the type were upfront; here both days keep the
  // rate of the first tier.
  const LeaveTypeInput annual = type_of("working_days", "monthly", {{5000, 10000}, {5000, 5000}});
  EXPECT_EQ(
      split_text(count(annual, "2025-03-10", "2025-03-11", false, false, {{"2025", 4500}}).split),
      "2025 2000@10000")
      << "monthly accrual is never cut";
}

TEST_F(LeaveCountTest, ARequestOverTheStartOfALeaveYearSplitsByLeaveYear) {
  const LeaveTypeInput sick = type_of("working_days", "upfront", {{2000, 10000}, {7000, 5000}});
  // 2024 has 1000 left in its first tier, which 30 December takes, so 31 December is paid at 5000.
  // 2025 starts from zero: 2 and 3 January would share nothing with the year before, and only the
  // third day of January passes the 2000 tier.
  std::map<std::string, std::uint32_t> used{{"2024", 1000}};
  // Monday 30 December 2024 to Friday 3 January 2025.
  const auto calendar_years =
      count_leave_days(*ctx, kWeekend, sick, "2024-12-30", "2025-01-03", false, false, used);
  ASSERT_TRUE(calendar_years) << calendar_years.error().message;
  EXPECT_EQ(split_text(calendar_years->split),
            "2024 1000@10000; 2024 1000@5000; 2025 2000@10000; "
            "2025 1000@5000");
  EXPECT_EQ(used, (std::map<std::string, std::uint32_t>{{"2024", 3000}, {"2025", 3000}}));

  // Settings are loaded on each count, so this must follow the calendar-year checks. The two dates
  // now lie on either side of a year's start, and each is the first day used in its own year.
  store_settings(R"({"leaveYear":"07-01"})");
  EXPECT_EQ(split_text(count(sick, "2025-06-30", "2025-07-01").split),
            "2024-07-01 1000@10000; 2025-07-01 1000@10000");
}

TEST_F(LeaveCountTest, DatesThatCannotBeCountedAreRefusedWithTheirMessage) {
  const LeaveTypeInput annual = type_of("working_days");
  std::map<std::string, std::uint32_t> used;
  struct Case {
    std::string_view first;
    std::string_view last;
    std::string message;
  };
  for (const Case& c :
       {Case{"2025-03-11", "2025-03-10", "The leave must end on or after its first day"},
        Case{"2023-01-01", "2025-06-30", std::string(core::kDateRangeMessage)}}) {
    const auto counted =
        count_leave_days(*ctx, kWeekend, annual, c.first, c.last, false, false, used);
    ASSERT_FALSE(counted);
    EXPECT_EQ(counted.error().message, c.message);
  }
  // Both requests are refused before a day is placed, so no leave year was added to the map.
  EXPECT_TRUE(used.empty());
}

TEST(LeaveYears, ALeaveYearFromTheFirstOfJulyIsNamedByItsFirstDay) {
  LeaveSettings july;
  july.custom_leave_year = true;
  july.leave_year_month = 7;
  july.leave_year_day = 1;
  struct Case {
    const LeaveSettings* settings;
    std::string_view date;
    LeaveYear year;
  };
  const LeaveSettings calendar;
  // 30 June and 1 July are the two sides of the boundary: the first closes the year begun in 2024,
  // the second opens the next. The last case shows the same June date under the default settings.
  for (const Case& c : {Case{&july, "2025-06-30", {"2024-07-01", "2024-07-01", "2025-06-30"}},
                        Case{&july, "2025-07-01", {"2025-07-01", "2025-07-01", "2026-06-30"}},
                        Case{&calendar, "2025-06-30", {"2025", "2025-01-01", "2025-12-31"}}}) {
    const auto year = leave_year_of(*c.settings, c.date);
    ASSERT_TRUE(year) << c.date;
    EXPECT_EQ(*year, c.year) << c.date;
  }
}

TEST(LeaveYears, MonthsAreCompleteOnTheSameDayOrTheLastDayOfAShorterMonth) {
  struct Between {
    std::string_view a;
    std::string_view b;
    std::uint32_t months;
  };
  // From 31 January the month is complete on 28 February, or on the 29th in a leap year, but not
  // on the 27th. A reversed pair gives 0, not an error.
  for (const Between& c :
       {Between{"2025-01-31", "2025-02-28", 1}, Between{"2025-01-31", "2025-02-27", 0},
        Between{"2024-01-31", "2024-02-29", 1}, Between{"2024-01-15", "2025-01-14", 11},
        Between{"2024-01-15", "2025-01-15", 12}, Between{"2025-03-01", "2025-02-01", 0}}) {
    const auto months = months_between(c.a, c.b);
    ASSERT_TRUE(months);
    EXPECT_EQ(*months, c.months) << c.a << " to " << c.b;
  }
  struct Added {
    std::string_view date;
    std::int32_t months;
    std::string_view expected;
  };
  // Covers the clamp to a shorter month in both directions and steps over a year's end: 13 months
  // back from January 2025 is December 2023.
  for (const Added& c :
       {Added{"2025-03-31", -1, "2025-02-28"}, Added{"2024-03-31", -1, "2024-02-29"},
        Added{"2025-01-31", 1, "2025-02-28"}, Added{"2025-01-15", -13, "2023-12-15"},
        Added{"2025-11-30", 3, "2026-02-28"}}) {
    const auto added = add_months(c.date, c.months);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, c.expected) << c.date << " " << c.months;
  }
  // One month past either end of the supported years is an error, not a clamped date.
  EXPECT_EQ(add_months("9999-12-01", 1).error().message, "Date year must be between 0100 and 9999");
  EXPECT_EQ(add_months("0100-01-01", -1).error().message,
            "Date year must be between 0100 and 9999");
  EXPECT_EQ(*months_of_service("2024-01-31", "2024-02-29"), 1u);
}

}  // namespace
}  // namespace tavoro::db
