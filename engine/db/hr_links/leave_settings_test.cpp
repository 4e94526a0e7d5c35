/*
 * Stores HR settings records through the fixture and checks what the leave reader makes of them,
 * with and without a country pack. Most cases change one member of an otherwise default record, so
 * a wrong result points at that member. The tables pair unusable values with the fallback each one
 * must produce.
 */
#include "db/hr_links/leave_settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr_links/testing/hr_settings_fixture.hpp"

namespace tavoro::db {
namespace {

class LeaveSettingsRead : public test_support::HrSettingsTest {
 protected:
  // The leave settings read from the default record with one member replaced.
  LeaveSettings read_with(std::string_view key, core::Json value) {
    core::Json settings = hr_settings_json(HrSettings{});
    settings[std::string(key)] = std::move(value);
    store_settings(settings.dump());
    const auto read = load_leave_settings(*ctx);
    // The error text is evaluated only when the expectation fails, so a successful read never
    // touches error().
    EXPECT_TRUE(read) << key << ": " << read.error().message;
    // A fatal assertion cannot be used in a function that returns a value, so a failed read hands
    // back defaults and the test carries on.
    return read ? *read : LeaveSettings{};
  }
};

TEST_F(LeaveSettingsRead, WithoutARowTheWeekIsTheDefaultAndTheBasesComeFromThePack) {
  const auto plain = load_leave_settings(*ctx);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, LeaveSettings{}) << "no pack: no bases, no divisor";
  use_pack("ke");
  const auto kenya = load_leave_settings(*ctx);
  ASSERT_TRUE(kenya);
  EXPECT_EQ(kenya->rest_days, (std::vector<std::uint8_t>{6, 7}));
  EXPECT_EQ(kenya->weekly_hours_milli, 45'000u);
  EXPECT_FALSE(kenya->custom_leave_year);
  EXPECT_EQ(kenya->deduction_day_basis, "working_days_in_month");
  EXPECT_EQ(kenya->leave_pay_basis, "basic_times_12_over_working_days_per_year");
  EXPECT_EQ(kenya->day_rate_divisor, 30u);
}

TEST_F(LeaveSettingsRead, RestDaysKeepOnlyWeekdaysAndFallBackToTheWeekend) {
  using Days = std::vector<std::uint8_t>;
  struct Case {
    const char* pattern;
    Days rest;
  };
  // Unusable entries are dropped one by one: [5,8,-1,1.5] keeps just 5. The fallback needs an
  // empty result, all seven days, or a pattern that is not an array, such as the string "6,7".
  for (const Case& c :
       {Case{"[7]", {7}}, Case{"[1,2,3,4,5,6,7]", {6, 7}}, Case{R"([0,6,"x",7])", {6, 7}},
        Case{"[]", {6, 7}}, Case{"[5,8,-1,1.5]", {5}}, Case{R"("6,7")", {6, 7}}}) {
    EXPECT_EQ(read_with("workPattern", core::parse_json(c.pattern)).rest_days, c.rest) << c.pattern;
  }
}

TEST_F(LeaveSettingsRead, ALeaveYearStartsOnItsDayOnlyWhenEveryYearHasIt) {
  struct Case {
    const char* year;
    bool custom;
    std::uint32_t month;
    std::uint32_t day;
  };
  // "7-01x" has the right length but no dash at index 2. "03-29" is a real date every year, yet
  // lies past the 28th, the latest day accepted. "01-01" is valid but is the calendar year.
  for (const Case& c :
       {Case{"07-01", true, 7, 1}, Case{"12-28", true, 12, 28}, Case{"02-30", false, 1, 1},
        Case{"01-01", false, 1, 1}, Case{"03-29", false, 1, 1}, Case{"13-01", false, 1, 1},
        Case{"7-01x", false, 1, 1}, Case{"calendar", false, 1, 1}}) {
    const LeaveSettings read = read_with("leaveYear", c.year);
    EXPECT_EQ(read.custom_leave_year, c.custom) << c.year;
    EXPECT_EQ(read.leave_year_month, c.month) << c.year;
    EXPECT_EQ(read.leave_year_day, c.day) << c.year;
  }
}

TEST_F(LeaveSettingsRead, NumbersOutOfTheirRangeTakeTheirDefaultOrTheirCap) {
  use_pack("ke");
  EXPECT_EQ(read_with("accrualPauseAfterDays", 5'000).accrual_pause_after_days, 3'660u);
  EXPECT_EQ(read_with("weeklyHoursMilli", 120'000).weekly_hours_milli, 45'000u);
  EXPECT_EQ(read_with("weeklyHoursMilli", 999).weekly_hours_milli, 45'000u);
  EXPECT_EQ(read_with("weeklyHoursMilli", 100'000).weekly_hours_milli, 100'000u);
  EXPECT_EQ(read_with("dayRateDivisor", 26).day_rate_divisor, 26u);
  // A number written as text is not converted, so the pack's 30 applies and not 26.
  EXPECT_EQ(read_with("dayRateDivisor", "26").day_rate_divisor, 30u) << "the pack's";
  EXPECT_EQ(read_with("deductionDayBasis", 3).deduction_day_basis, "working_days_in_month");

  core::Json settings = hr_settings_json(HrSettings{});
  // One more than 32 bits can hold. This is the one number here that must fail the load instead of
  // taking a default, so it cannot go through read_with, which expects success.
  settings["dayRateDivisor"] = 4'294'967'296ULL;
  store_settings(settings.dump());
  const auto read = load_leave_settings(*ctx);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, "INVALID_INPUT");
  EXPECT_EQ(read.error().message, "Check the day-rate divisor");
}

}  // namespace
}  // namespace tavoro::db
