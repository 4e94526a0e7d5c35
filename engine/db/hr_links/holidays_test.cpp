/*
 * Tests the calendar through a real book: the pack in use, overrides of its rules and rows written
 * straight to the holidays table. Most cases compare one line of text from `listed`, which shows
 * order, source and archiving at once. Several ask again after changing the pack or a row, so they
 * also cover the dropping of remembered answers.
 */
#include "db/hr_links/holidays.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/hr_links/testing/hr_settings_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::override_of;

class HolidayCalendar : public test_support::HrSettingsTest {
 protected:
  void store_holiday(std::string_view date, std::string_view name, std::string_view source,
                     bool archived) {
    // Storing the same date and name again changes the archived flag alone; the source of the
    // first insert stays.
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO holidays(date,name,source,archived) VALUES(?,?,?,?) "
                            "ON CONFLICT(date,name) DO UPDATE SET archived=excluded.archived",
                            {SqlValue(std::string(date)), SqlValue(std::string(name)),
                             SqlValue(std::string(source)), SqlValue(std::int64_t{archived})}));
  }

  // The pack's holiday rules replaced by these fixed days and flag.
  void use_fixed(const core::Json& fixed, bool sunday_to_monday) {
    // Easter and gazetted days are emptied as well, so a listing holds nothing but the fixed days
    // given and their observed Mondays.
    store_overrides(core::Json::array({override_of("holidays.fixed", fixed),
                                       override_of("holidays.easterOffsets", core::Json::array()),
                                       override_of("holidays.gazetted", core::Json::array()),
                                       override_of("holidays.sundayToMonday", sunday_to_monday)}));
  }

  // "date name source[ archived]" of each holiday, joined by "; ".
  std::string listed(std::string_view first, std::string_view last, bool with_archived = false) {
    const auto holidays = holidays_between(*ctx, first, last, with_archived);
    // A refusal comes back as its message, so a test can compare errors and listings alike.
    if (!holidays) return holidays.error().message;
    std::string text;
    for (const Holiday& holiday : *holidays) {
      if (!text.empty()) text += "; ";
      text += holiday.date + " " + holiday.name + " " + holiday.source;
      if (holiday.archived) text += " archived";
    }
    return text;
  }

  static core::Json fixed_day(std::string_view month_day, std::string_view name) {
    core::Json day = core::Json::object();
    day["monthDay"] = std::string(month_day);
    day["name"] = std::string(name);
    return day;
  }
};

TEST_F(HolidayCalendar, TheKenyanPackGivesItsDaysOnceForTheirOwnYear) {
  use_pack("ke");
  EXPECT_EQ(listed("2026-04-01", "2026-04-30"),
            "2026-04-03 Good Friday pack; 2026-04-06 Easter Monday pack");
  // The range crosses a year end, so the days of two derived years must join in date order.
  EXPECT_EQ(listed("2026-12-20", "2027-01-01"),
            "2026-12-25 Christmas Day pack; 2026-12-26 Boxing Day pack; 2027-01-01 New Year pack");
  // 2027's gazetted Idd is not a 2026 holiday; 20 March 2026 is.
  EXPECT_EQ(listed("2026-03-10", "2026-03-20"), "2026-03-20 Idd ul Fitr pack");
  EXPECT_EQ(listed("2028-03-10", "2028-03-10"), "");
  EXPECT_EQ(listed("2026-01-02", "2026-01-01"), "") << "an end before the start lists nothing";
  EXPECT_EQ(listed("2026-13-01", "2026-12-31"), "Enter a valid date in YYYY-MM-DD format");
  // The same context switches packs after Kenyan years were derived, so those remembered years
  // must not answer for the new pack.
  use_pack("za");
  EXPECT_EQ(listed("2026-04-01", "2026-04-30"), "") << "the company's pack as it stands now";
}

TEST_F(HolidayCalendar, ASundayHolidayIsObservedOnMondayOnlyWhenThePackSaysSo) {
  use_pack("ke");
  // 1 May 2022 was a Sunday; two holidays of one day are both listed, by name.
  use_fixed(
      core::Json::array({fixed_day("05-01", "Labour Day"), fixed_day("05-01", "Anniversary")}),
      true);
  // The rules give Labour Day first, yet Anniversary leads, because the map orders by date and
  // then by name.
  EXPECT_EQ(listed("2022-05-01", "2022-05-02"),
            "2022-05-01 Anniversary pack; 2022-05-01 Labour Day pack; "
            "2022-05-02 Anniversary (observed) pack; 2022-05-02 Labour Day (observed) pack");
  use_fixed(core::Json::array({fixed_day("05-01", "Labour Day")}), false);
  EXPECT_EQ(listed("2022-05-01", "2022-05-02"), "2022-05-01 Labour Day pack");
  // The range lies in May, but the whole of 2022 is derived, so the bad February day refuses it
  // all the same.
  use_fixed(core::Json::array({fixed_day("02-30", "No such day")}), false);
  EXPECT_EQ(listed("2022-05-01", "2022-05-02"),
            "The country default override \"holidays.fixed\" can't be used: a fixed holiday must "
            "use a valid MM-DD date. Change or remove it in People settings, under Departures from "
            "the pack's defaults.")
      << "a day no year has is named by the override that gave it";
}

TEST_F(HolidayCalendar, AStoredRowAddsOrArchivesAHolidayOfTheSameDateAndName) {
  use_pack("ke");
  // This row shares its date and name with the pack's Christmas Day and so takes its place; the
  // closing day matches no pack day and is added.
  store_holiday("2026-12-25", "Christmas Day", "pack", true);
  store_holiday("2026-12-24", "Closing day", "company", false);
  EXPECT_EQ(listed("2026-12-24", "2026-12-25"), "2026-12-24 Closing day company");
  EXPECT_EQ(listed("2026-12-24", "2026-12-25", true),
            "2026-12-24 Closing day company; 2026-12-25 Christmas Day pack archived");
  const auto dates = holiday_dates_between(*ctx, "2026-12-24", "2026-12-26");
  ASSERT_TRUE(dates);
  // The 24th comes from the stored row and the 26th from the pack; the archived 25th drops out.
  EXPECT_EQ(*dates, (std::set<std::string>{"2026-12-24", "2026-12-26"}));
  EXPECT_TRUE(*is_holiday(*ctx, "2026-12-26"));
  EXPECT_FALSE(*is_holiday(*ctx, "2026-12-25"));
  // The 25th has just been answered and remembered as no holiday. Restoring the row must change
  // the mark, or the old answer would come back.
  store_holiday("2026-12-25", "Christmas Day", "pack", false);
  EXPECT_TRUE(*is_holiday(*ctx, "2026-12-25")) << "the calendar as stored now";
}

TEST_F(HolidayCalendar, PackDaysStopElevenYearsInWhileStoredOnesGoOn) {
  use_pack("ke");
  store_holiday("2039-07-01", "Founders", "company", false);
  // The last pack year is 2025 + 10 = 2035. The list is in date order, so the stored 2039 day
  // comes last and the entry before it is the final pack day.
  const auto holidays = holidays_between(*ctx, "2025-01-01", "2039-12-31", false);
  ASSERT_TRUE(holidays);
  EXPECT_EQ(holidays->back().date, "2039-07-01");
  const Holiday& last_pack = (*holidays)[holidays->size() - 2];
  EXPECT_EQ(last_pack.date.substr(0, 4), "2035");
}

}  // namespace
}  // namespace tavoro::db
