/*
 * Calls statutoryCalendar by name through the dispatch fixture and checks the replies: which pay
 * months are listed, on which days they fall due and what is refused. Each test starts from the
 * same book, on the "ke" pack with the host clock at 15 March 2026, so months that the argument
 * does not name follow from that clock. A test first changes the stored rows or the session actor
 * and then asks, and the changed answer shows what the dates depend on.
 */
#include "db/hr/calendar/statutory_calendar.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

class StatutoryCalendar : public test_support::DispatchTest {
 protected:
  // The base set-up runs first because the two lines after it work through ctx and host, which
  // this class does not declare itself.
  void SetUp() override {
    DispatchTest::SetUp();
    use_pack("ke");
    // Without a startDate the first pay month is taken from this clock: March 2026, with April and
    // May after it.
    host->now = "2026-03-15T09:00:00.000Z";
  }

  // The company value written here holds nothing but packId. A second call within a test switches
  // the pack. A failed ASSERT_TRUE leaves only this helper, so the calling test runs on.
  void use_pack(std::string_view pack_id) {
    core::Json company = core::Json::object();
    company["packId"] = std::string(pack_id);
    ASSERT_TRUE(set_meta_value(*ctx, "company", company.dump()));
  }

  void store_holiday(std::string_view date, std::string_view name) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO holidays(date,name,source,archived) "
                            "VALUES(?,?,'company',0)",
                            {SqlValue(std::string(date)), SqlValue(std::string(name))}));
  }

  core::Json calendar(std::string_view argument) {
    return ok("statutoryCalendar", {core::parse_json(argument)});
  }

  // "code dueOn" of each reminder, joined by "; ".
  std::string due_dates(std::string_view argument) {
    std::string text;
    for (const core::Json& reminder : calendar(argument)) {
      if (!text.empty()) text += "; ";
      text += reminder["code"].get<std::string>() + " " + reminder["dueOn"].get<std::string>();
    }
    return text;
  }
};

TEST_F(StatutoryCalendar, WithoutDatesThisMonthAndTheNextTwoAreListedByDueDate) {
  const core::Json reminders = calendar("{}");
  // Three pay months with five remittances each make 15.
  ASSERT_EQ(reminders.size(), 15u);
  EXPECT_EQ(reminders[0],
            core::parse_json(R"({"code":"paye_due","employeeId":null,"dueOn":"2026-04-09",)"
                             R"("text":"PAYE for Mar 2026 due","law":null})"));
  // Four remittances share 9 April, so the housing levy comes fifth. Its ninth working day is
  // counted over 1, 2, 7, 8, 9, 10, 13, 14 and 15 April.
  EXPECT_EQ(reminders[3]["text"], "NITA levy for Mar 2026 due");
  // Good Friday and Easter Monday push March's housing levy to the 15th.
  EXPECT_EQ(reminders[4],
            core::parse_json(R"({"code":"ahl_due","employeeId":null,"dueOn":"2026-04-15",)"
                             R"("text":"Housing levy for Mar 2026 due",)"
                             R"("law":"Affordable Housing Act"})"));
  EXPECT_EQ(reminders[14]["text"], "Housing levy for May 2026 due");
  EXPECT_EQ(reminders[14]["dueOn"].get<std::string>().substr(0, 7), "2026-06");
  // ISO dates sort as text, and equal neighbours are allowed because several remittances fall due
  // on one day.
  for (std::size_t i = 1; i < reminders.size(); ++i) {
    EXPECT_LE(reminders[i - 1]["dueOn"].get<std::string>(),
              reminders[i]["dueOn"].get<std::string>());
  }
}

TEST_F(StatutoryCalendar, ANinthOnAWeekendOrHolidayMovesBackToTheLastWorkingDay) {
  // 9 August 2026 is a Sunday.
  const std::string july = R"({"startDate":"2026-07-20","endDate":"2026-07-31"})";
  // From Sunday the 9th the date steps back over Saturday to Friday 7 August. The housing levy
  // counts 3 to 7 and 10 to 13 August, nine working days.
  EXPECT_EQ(due_dates(july),
            "paye_due 2026-08-07; nssf_due 2026-08-07; shif_due 2026-08-07; "
            "nita_due 2026-08-07; ahl_due 2026-08-13");
  store_holiday("2026-08-07", "Company day");
  EXPECT_EQ(calendar(july)[0]["dueOn"], "2026-08-06");
  EXPECT_EQ(calendar(july)[4]["dueOn"], "2026-08-14") << "the holiday is no working day either";
}

TEST_F(StatutoryCalendar, TheRangeDecidesThePayMonthsAndNothingElse) {
  struct Case {
    const char* argument;
    std::size_t reminders;
  };
  // Only the months of the range count. An end in an earlier month gives nothing, an end on an
  // earlier day of the same month still gives that month, 48 months are cut to 24 (24 x 5 = 120),
  // and a lone end starts from the clock's March.
  for (const Case& c : {Case{R"({"startDate":"2026-05-10","endDate":"2026-04-30"})", 0},
                        Case{R"({"startDate":"2026-05-10","endDate":"2026-05-01"})", 5},
                        Case{R"({"startDate":"2026-01-01","endDate":"2029-12-31"})", 120},
                        Case{R"({"endDate":"2026-03-01"})", 5}}) {
    EXPECT_EQ(calendar(c.argument).size(), c.reminders) << c.argument;
  }
  // Twenty-four months from January 2026 end with December 2027.
  const core::Json longest = calendar(R"({"startDate":"2026-01-01","endDate":"2029-12-31"})");
  EXPECT_EQ(longest.back()["text"], "Housing levy for Dec 2027 due");
}

TEST_F(StatutoryCalendar, OnlyAKenyanBookGetsDatesAndTheArgumentMustBeAnObject) {
  use_pack("za");
  EXPECT_EQ(calendar("{}"), core::Json::array());
  // A book without any company row is answered like one on another pack: an empty list, not a
  // refusal.
  ASSERT_TRUE(sql_execute(db(), "DELETE FROM meta WHERE key='company'"));
  EXPECT_EQ(calendar("{}"), core::Json::array());
  use_pack("ke");
  const std::string check_fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  EXPECT_EQ(refusal("statutoryCalendar", {nullptr}), check_fields);
  EXPECT_EQ(refusal("statutoryCalendar", {core::parse_json(R"({"from":"2026-01-01"})")}),
            check_fields);
  // "answered" is what refusal gives for a call that succeeds, so this asks only that 30 February
  // is refused, whatever the wording.
  EXPECT_NE(refusal("statutoryCalendar", {core::parse_json(R"({"startDate":"2026-02-30"})")}),
            "answered");
}

TEST_F(StatutoryCalendar, ACalendarThatCannotBeReadStopsTheDueDates) {
  // The override names 30 February as a fixed holiday, a day no year has. The call must fail
  // rather than give dates worked out without that holiday.
  core::Json settings = hr_settings_json(HrSettings{});
  settings["packOverrides"] = core::parse_json(
      R"([{"field":"holidays.fixed","value":[{"monthDay":"02-30","name":"X"}],"note":"n"}])");
  ASSERT_TRUE(sql_execute(db(), "INSERT INTO hr_settings(id,data_json) VALUES(1,?)",
                          {SqlValue(settings.dump())}));
  EXPECT_EQ(refusal("statutoryCalendar", {core::Json::object()}), "INVALID_INPUT: holiday");
}

TEST_F(StatutoryCalendar, AMemberWithoutPayrollViewIsRefused) {
  // The right to view HR records is not enough here, while payroll.view alone is.
  ctx->session_actor = test_support::member_actor({"hr.view"});
  EXPECT_EQ(refusal("statutoryCalendar", {core::Json::object()}).substr(0, 12), "HR_FORBIDDEN");
  ctx->session_actor = test_support::member_actor({"payroll.view"});
  EXPECT_EQ(refusal("statutoryCalendar", {core::Json::object()}), "answered");
}

}  // namespace
}  // namespace tavoro::db
