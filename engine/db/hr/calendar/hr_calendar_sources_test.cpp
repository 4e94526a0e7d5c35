/*
 * Checks, through hr_pay_sources(), what payroll gets for leave settings and holidays, with a pack
 * and without one. Each test first makes a call through the engine with ok(), which puts HR's side
 * in place, and then reads the sources directly.
 */
#include "db/hr/calendar/hr_calendar_sources.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

class HrCalendarSourcesTest : public test_support::DispatchTest {
 protected:
  // Writes the pack id straight into the company record, with no company set up around it.
  void use_kenyan_pack() { ASSERT_TRUE(set_meta_value(*ctx, "company", R"({"packId":"ke"})")); }
};

// Any call through the engine gathers HR's methods, and with them its side.
TEST_F(HrCalendarSourcesTest, PayrollReadsTheSavedSettingsAndThePacksHolidays) {
  use_kenyan_pack();
  core::Json settings = hr_settings_json(HrSettings{});
  // Only day 7 is a rest day, so Saturdays count as working days in the sum below.
  settings["workPattern"] = core::Json::array({7});
  settings["deductionDayBasis"] = "divisor";
  settings["dayRateDivisor"] = 26;
  ok("saveHrSettings", {settings});
  const HrPaySources& sources = hr_pay_sources();

  const auto read = sources.load_leave_settings(books());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->rest_days, std::vector<std::uint8_t>{7});
  EXPECT_EQ(read->deduction_day_basis, "fixed_divisor") << "the word payroll divides by";
  EXPECT_EQ(read->day_rate_divisor, 26u);

  const auto holidays = sources.holiday_dates_between(books(), "2026-03-01", "2026-04-30");
  ASSERT_TRUE(holidays) << holidays.error().message;
  EXPECT_EQ(*holidays, (std::vector<std::string>{"2026-03-20", "2026-04-03", "2026-04-06"}));
  // Feeds the rest days and holidays just read into payroll's own count, which is in thousandths
  // of a day, to show that the two answers fit together.
  const auto working = working_days_between(read->rest_days, "2026-03-01", "2026-03-31", *holidays);
  EXPECT_EQ(*working, 25'000u) << "31 days less four Sundays and Idd ul Fitr";
}

TEST_F(HrCalendarSourcesTest, ABookWithoutAPackKeepsPayrollsOwnDayBasis) {
  set_module("hr", true);
  ok("seedHrDefaults", {});
  const auto read = hr_pay_sources().load_leave_settings(books());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->deduction_day_basis, "working_days_in_month") << "the seeded settings' basis";
  // Deleting the saved row forces the next read to fall back on defaults, and with no pack there
  // is no basis to fall back on.
  ASSERT_TRUE(sql_execute(db(), "DELETE FROM hr_settings"));
  const auto unset = hr_pay_sources().load_leave_settings(books());
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->deduction_day_basis) << "no settings and no pack: payroll's default";
  // Rest days still have a default of 6 and 7 when nothing is saved, unlike the basis.
  EXPECT_EQ(unset->rest_days, (std::vector<std::uint8_t>{6, 7}));
}

}  // namespace
}  // namespace tavoro::db
