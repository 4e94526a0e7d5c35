/*
 * Checks the gathered feed against hand-worked March 2026 cases, mostly by filling the fake HR
 * side's lists and calling the gathering step directly. One test goes through the hrPayFeed method
 * to cover its arguments and refusals, another takes the HR side away, and the last covers the
 * employee a pay line is loaded with. Weekdays matter to the numbers: 1 March 2026 is a Sunday, so
 * 7 March is a Saturday and a rest day.
 */
#include "db/payroll/hr_feed/hr_pay_feed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/payroll/testing/fake_hr_sources.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::pay_record;

// Stores a monthly employee, e-m, and a weekly one, e-w, because days worked are counted only for
// some pay frequencies.
class HrPayFeedTest : public test_support::PayrollTest {
 public:
  test_support::FakeHrSources hr;

  void SetUp() override {
    PayrollTest::SetUp();
    store_employee("e-m", pay_record("Wanjiru", 3'000'000));
    EmployeeInput weekly = pay_record("Otieno", 1'000'000);
    weekly.frequency = PayFrequency::Weekly;
    store_employee("e-w", weekly);
  }

  HrPayFeed feed(std::string_view employee, std::string_view start = "2026-03-01",
                 std::string_view end = "2026-03-31", std::string_view run = "r-1") {
    auto gathered = gather_hr_pay_feed(books(), employee, start, end, run);
    // The message is built only when the check fails, which matters because error() may not be
    // read on a result that holds a value. The empty feed returned then lets the test report its
    // other expectations.
    EXPECT_TRUE(gathered) << gathered.error().message;
    return gathered ? *gathered : HrPayFeed{};
  }
};

TEST_F(HrPayFeedTest, LeaveDaysCountByTheirPayRate) {
  hr.holidays = {"2026-03-10"};
  hr.leave = {
      {"2026-03-02", 1000, 10'000, "leave:full"},  // full pay: nothing
      {"2026-03-03", 1000, 5'000, "leave:sick"},   // half pay only
      {"2026-03-04", 1000, 2'500, "leave:part"},   // 750 unpaid
      {"2026-03-05", 500, 0, "leave:half-day"},    // 500 unpaid
      {"2026-03-06", 1000, 3'333, "leave:odd"},    // 666, the fraction dropped
      {"2026-03-09", 1000, 3'333, "leave:odd"},    // the same request: one source
      {"2026-03-07", 1000, 0, "leave:rest"},       // a Saturday
      {"2026-03-10", 1000, 0, "leave:holiday"},
  };
  // Full-pay leave covers 2 March and 7 March is a Saturday, so neither absence counts. 12 and 13
  // March give 2000 absent, and the authorised 16 March goes to unpaid.
  hr.attendance = {{"2026-03-02", "absent"},
                   {"2026-03-07", "absent"},
                   {"2026-03-12", "absent"},
                   {"2026-03-13", "absent"},
                   {"2026-03-16", "absent_authorised"},
                   {"2026-03-17", "present"}};
  const HrPayFeed got = feed("e-m");
  EXPECT_EQ(got.half_pay_days_milli, 1000U);
  // Each day is rounded down by itself: two days at 3,333 give 666 + 666 = 1332, where adding
  // first would give 1333. The last 1000 is the authorised absence.
  EXPECT_EQ(got.unpaid_days_milli, 750U + 500U + 666U + 666U + 1000U);
  EXPECT_EQ(got.absence_days_milli, 2000U) << "not on a full-pay leave day nor a rest day";
  // Leave sources come first, in the order of the days, then attendance. Leave that changed no
  // count is not named.
  EXPECT_EQ(got.sources,
            (std::vector<std::string>{"leave:sick", "leave:part", "leave:half-day", "leave:odd",
                                      "attendance:2026-03-12", "attendance:2026-03-13",
                                      "attendance:2026-03-16"}));
  EXPECT_FALSE(got.days_worked_milli) << "monthly pay never counts days worked";
}

TEST_F(HrPayFeedTest, DaysWorkedCountForWeeklyStaffWithAttendance) {
  EXPECT_FALSE(feed("e-w", "2026-03-02", "2026-03-08").days_worked_milli) << "no rows";
  hr.attendance = {{"2026-03-02", "present"}, {"2026-03-03", "half"}, {"2026-03-07", "present"}};
  // 1000 + 500 + 1000, the last from Saturday 7 March.
  EXPECT_EQ(feed("e-w", "2026-03-02", "2026-03-08").days_worked_milli, 2500U)
      << "a present mark on a rest day still counts";
  EXPECT_TRUE(feed("e-w", "2026-03-02", "2026-03-08").arrears.empty());
}

TEST_F(HrPayFeedTest, OvertimeIsOfferedUntilAnotherRunPaysIt) {
  // c-old predates the period but no run pays it, so it is still due; c-later is dated after the
  // period's end.
  hr.claims = {{"c-old", "2026-01-20", 2000, "weekday", 15'000},
               {"c-other", "2026-03-05", 1000, "rest_day", 20'000},
               {"c-here", "2026-03-06", 3000, "holiday", std::nullopt},
               {"c-later", "2026-04-02", 1000, "weekday", 15'000}};
  // The run id alone decides, not the status: r-2 shuts c-other out, while r-1 is the run being
  // asked for.
  hr.claim_runs = {{"c-other", {"r-2", "approved"}}, {"c-here", {"r-1", "draft"}}};
  const HrPayFeed got = feed("e-m");
  ASSERT_EQ(got.overtime.size(), 2U);
  EXPECT_EQ(got.overtime[0], (OvertimeFeed{2000, 15'000, "weekday", {"c-old"}}));
  EXPECT_EQ(got.overtime[1], (OvertimeFeed{3000, 0, "holiday", {"c-here"}}))
      << "kept when this run is the one paying it; no rate gives 0";
  EXPECT_EQ(got.sources, (std::vector<std::string>{"overtime:c-old", "overtime:c-here"}));
  // With no run named, c-here belongs to a run other than the asked one, so only c-old is left.
  EXPECT_EQ(feed("e-m", "2026-03-01", "2026-03-31", "").overtime.size(), 1U)
      << "outside any run a claim some run pays is left out";
}

TEST_F(HrPayFeedTest, PayEventsInsideThePeriodAndArrearsNameTheirSource) {
  // ev-first falls on the start date and ev-after a day past the end, so ev-mid alone is named as
  // a change inside the period.
  hr.events = {{"ev-first", "2026-03-01", 3'000'000},
               {"ev-mid", "2026-03-16", 3'300'000},
               {"ev-after", "2026-04-01", 3'600'000}};
  hr.arrears = {{"ev-back", "2026-01", "2026-02", 20'000, "pay change back-dated"}};
  const HrPayFeed got = feed("e-m");
  EXPECT_EQ(got.sources, (std::vector<std::string>{"event:ev-mid", "event:ev-back"}));
  // Compares the exact text, which pins the key order and the null for uncounted days. 22000 is
  // March's 22 weekdays at 1000 each: 31 days less 5 Sundays and 4 Saturdays.
  EXPECT_EQ(hr_pay_feed_to_json(got).dump(),
            R"({"daysWorkedMilli":null,"unpaidDaysMilli":0,"halfPayDaysMilli":0,)"
            R"("absenceDaysMilli":0,"overtime":[],"paySegments":[{"startDate":"2026-03-01",)"
            R"("endDate":"2026-03-31","basicPay":3000000,"workingDaysMilli":22000}],)"
            R"("arrears":[{"eventId":"ev-back","fromPeriod":"2026-01","toPeriod":"2026-02",)"
            R"("amount":20000,"basis":"pay change back-dated"}],)"
            R"("sources":["event:ev-mid","event:ev-back"]})");
}

TEST_F(HrPayFeedTest, TheMethodReadsThreeValuesAndRefusesWhatItCannotUse) {
  hr.attendance = {{"2026-03-02", "absent"}};
  const core::Json got = ok("hrPayFeed", test_support::json_args(R"(["e-m","2026-03-01",
      "2026-03-31"])"));
  EXPECT_EQ(got["absenceDaysMilli"], 1000);
  EXPECT_EQ(got["sources"], core::Json::array({"attendance:2026-03-02"}));
  const std::string fields = "INVALID_INPUT: " + std::string(core::kCheckFields);
  // In turn: a number where text is due, a missing argument, a day February does not have, an
  // employee with no row, and an end before the start.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"([7,"2026-03-01","2026-03-31"])", "INVALID_INPUT: Enter a text value"},
      {R"(["e-m","2026-03-01"])", fields},
      {R"(["e-m","2026-02-30","2026-03-31"])", fields},
      {R"(["e-x","2026-03-01","2026-03-31"])", "INVALID_INPUT: Employee not found"},
      {R"(["e-m","2026-03-31","2026-03-01"])",
       "INVALID_INPUT: Choose a pay period that ends on or after it starts"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(refusal("hrPayFeed", test_support::json_args(args)), expected) << args;
  }
  // The caller now holds hr.view alone, which is not enough. Only the fact of a refusal is
  // checked, not its wording.
  ctx->session_actor = test_support::member_actor({"hr.view"});
  EXPECT_NE(refusal("hrPayFeed", test_support::json_args(R"(["e-m","2026-03-01","2026-03-31"])")),
            "answered");
}

TEST_F(HrPayFeedTest, WithNothingRecordedTheFeedHoldsOnlyThePay) {
  // With null in place of a side, hr_pay_sources() falls back to the base class, whose leave,
  // attendance and claim lists are empty.
  const test_support::ScopedHrPaySources nothing_recorded(nullptr);
  const HrPayFeed got = feed("e-m");
  EXPECT_EQ(got.pay_segments,
            (std::vector<PaySegment>{{"2026-03-01", "2026-03-31", 3'000'000, 22'000}}));
  EXPECT_TRUE(got.sources.empty() && got.overtime.empty() && got.arrears.empty());
  EXPECT_EQ(got.unpaid_days_milli + got.half_pay_days_milli + got.absence_days_milli, 0U);
}

TEST_F(HrPayFeedTest, ThePayViewIsTheRecordNowOrTheLinesOwnCopy) {
  EmployeeInput changed = pay_record("Wanjiru", 3'500'000);
  changed.kra_pin.reset();
  exec("UPDATE employees SET data_json='" + employee_input_to_json(changed).dump() +
       "' WHERE id='e-m'");
  // The line's copy has the old pay and no warnings, so the expectations below hold only if the
  // row was read.
  const Employee carried{.id = "e-m", .data = pay_record("Wanjiru", 3'000'000), .warnings = {}};
  const auto now = load_pay_employee(books(), carried, "2026-03-31");
  ASSERT_TRUE(now) << now.error().message;
  EXPECT_EQ(now->id, "e-m");
  EXPECT_EQ(now->data.basic_pay, 3'500'000) << "the record as it stands now";
  EXPECT_EQ(now->warnings, std::vector<std::string>{"Missing KRA PIN"});

  const Employee gone{.id = "e-gone", .data = pay_record("Baraka", 1'000), .warnings = {"kept"}};
  EXPECT_EQ(load_pay_employee(books(), gone, "2026-03-31"), gone)
      << "no row: the line's copy as it is";

  core::Dims unknown;
  unknown.branch = "b-missing";
  changed.dims = unknown;
  exec("UPDATE employees SET data_json='" + employee_input_to_json(changed).dump() +
       "' WHERE id='e-m'");
  // The row exists, so the bad branch must surface as an error; returning the carried copy would
  // hide it.
  EXPECT_FALSE(load_pay_employee(books(), carried, "2026-03-31"))
      << "a dimension that fails its check";
}

}  // namespace
}  // namespace tavoro::db
