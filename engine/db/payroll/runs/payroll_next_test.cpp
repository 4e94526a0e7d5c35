// payrollNext: the month's run to act on (the first not paid, else the last),
// whether a draft waits for approval, who is employed on the day, and the net
// pay of the last month whose posting still stands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/journal/reversal.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class PayrollNextTest : public test_support::PostedRunTest {
 public:
  Json next(std::string_view today) { return ok("payrollNext", {Json{{"today", today}}}); }

  // The fields a case looks at, as one text.
  std::string stand(std::string_view today) {
    // The reply is held const, so reading a key it lacks trips the JSON library's assertion
    // instead of quietly adding a null member.
    const Json got = next(today);
    return got["period"].get<std::string>() + " " + got["payDate"].get<std::string>() + " " +
           got["status"].get<std::string>() + (got["awaitingApproval"] == true ? " waiting" : "") +
           (got["runId"].is_null() ? " no run" : "");
  }
};

TEST_F(PayrollNextTest, AMonthWithoutRunsIsDueOnItsLastDay) {
  // 2024 is a leap year, so the proposed pay date must come from the calendar: 29 February here,
  // 30 April below. Comparing the whole object also fixes which fields are null when nothing was
  // ever posted.
  const Json got = next("2024-02-10");
  EXPECT_EQ(got, core::parse_json(R"({"period":"2024-02","label":"February 2024",
      "payDate":"2024-02-29","status":"none","awaitingApproval":false,"runId":null,
      "headcount":0,"lastPeriod":null,"lastNet":null})"));
  EXPECT_EQ(stand("2026-04-30"), "2026-04 2026-04-30 none no run");
}

TEST_F(PayrollNextTest, TheFirstRunNotPaidIsChosenElseTheLast) {
  // Runs made before anyone is employed have no pay to cover: paid once posted.
  const std::string early = create("2026-03", "2026-03-10");
  post(early);
  store_employee("e-1", test_support::pay_record("Wanjiru", 50'000'00));
  const std::string later = create("2026-03", "2026-03-27");
  EXPECT_EQ(stand("2026-03-05"), "2026-03 2026-03-27 draft");
  EXPECT_EQ(next("2026-03-05")["runId"], later);

  ok("submitPayrollRun", {later, "Wanjiru"});
  EXPECT_EQ(stand("2026-03-05"), "2026-03 2026-03-27 draft waiting") << "prepared";
  post(later);
  EXPECT_EQ(stand("2026-03-05"), "2026-03 2026-03-27 approved");

  const std::string other = create("2026-05", "2026-05-20");
  const std::string last = create("2026-05", "2026-05-25");
  // Both drafts picked up the employee when they were created. Without their lines there is no net
  // pay left to cover, so each counts as paid as soon as it is posted.
  exec("DELETE FROM payroll_lines WHERE run_id IN ('" + other + "','" + last + "')");
  post(other);
  post(last);
  EXPECT_EQ(stand("2026-05-01"), "2026-05 2026-05-25 paid") << "all paid: the last";
  exec("UPDATE payroll_runs SET status='discarded' WHERE id='" + last + "'");
  EXPECT_EQ(next("2026-05-01")["runId"], other) << "a discarded run is never chosen";
}

TEST_F(PayrollNextTest, HeadcountAndLastNetFollowTheDayAndTheStandingPostings) {
  store_employee("e-1", test_support::pay_record("Wanjiru", 50'000'00, "2024-01-01"));
  store_employee("e-2", test_support::pay_record("Otieno", 40'000'00, "2026-04-02"));
  EmployeeInput left = test_support::pay_record("Achieng", 30'000'00, "2024-01-01");
  left.end_date = "2026-03-31";
  store_employee("e-3", left);
  EmployeeInput inactive = test_support::pay_record("Kamau", 30'000'00, "2024-01-01");
  inactive.active = false;
  store_employee("e-4", inactive);

  const std::string march = create("2026-03", "2026-03-27");
  const std::string march_entry = post(march);
  // The net is summed from the stored lines instead of written as a literal, so the case doesn't
  // depend on the tax rates in force for March 2026.
  const std::string net = rows_text(
      "SELECT SUM(json_extract(data_json,'$.result.netPay')) FROM payroll_lines WHERE run_id=?",
      {march});
  const Json april = next("2026-04-01");
  // On 1 April only e-1 counts: e-2 starts on the 2nd, e-3's last day was 31 March and e-4 is
  // inactive. A day later e-2's own start day counts, which makes two.
  EXPECT_EQ(april["headcount"], 1) << "one started later, one had left, one is inactive";
  EXPECT_EQ(april["lastPeriod"], "2026-03");
  EXPECT_EQ(april["lastNet"].dump(), net);
  EXPECT_EQ(next("2026-04-02")["headcount"], 2);

  // The entry is reversed through the journal, not through the payroll method, so the estimate has
  // to follow the state of the posting itself. No earlier month was posted, so there is none to
  // fall back on.
  ASSERT_TRUE(reverse_entry(books(), march_entry, std::string("2026-04-01")));
  EXPECT_EQ(next("2026-04-01")["lastPeriod"], nullptr) << "a posting no longer live";
}

TEST_F(PayrollNextTest, TheDayIsRequiredAndAValidDate) {
  const std::string fields =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  EXPECT_EQ(refusal("payrollNext", {}), fields);
  // 30 February has the right shape but is no day of the calendar, so it gets the date error. An
  // absent argument and an unknown key get the check-the-fields error.
  EXPECT_EQ(refusal("payrollNext", {Json{{"today", "2026-02-30"}}}),
            "INVALID_DATE: Enter a valid date in YYYY-MM-DD format");
  EXPECT_EQ(refusal("payrollNext", {Json{{"today", "2026-02-03"}, {"runId", "r"}}}), fields);
}

}  // namespace
}  // namespace tavoro::db
