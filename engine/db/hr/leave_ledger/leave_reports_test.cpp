/*
 * Drives the leave reports through named calls on a test book and compares exact texts, dates and
 * amounts. Each test hires people, adds leave types and writes ledger rows before it asks for a
 * report as at a fixed date, so the results do not hang on the day the tests run. Access is tested
 * by swapping the session actor once the book is set up. The last test follows paid-out leave from
 * the ledger into a pay run's input.
 */
#include "db/hr/leave_ledger/leave_reports.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/hr/leave_ledger/testing/leave_fixture.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::person;
using test_support::TypeRow;

class LeaveReportsTest : public test_support::LeaveTest {
 public:
  // Monthly 30,000.00 on a Monday-to-Friday week.
  void hire(std::string_view id, std::string name, std::string start = "2023-01-01",
            std::optional<std::string> end = std::nullopt) {
    EmployeeInput input = person(std::move(name), std::move(start));
    input.basic_pay = 3'000'000;
    input.end_date = std::move(end);
    put(id, input);
  }
};

TEST_F(LeaveReportsTest, DaysAboutToExpireAreRemindedFromNinetyDaysAhead) {
  hire("e-1", "Wanjiru");
  // Nothing accrues, so the opening row is the only source of days. Six months after the end of
  // the 2023 leave year gives 2024-06-30.
  add_type(TypeRow{.id = "annual", .accrual = "none", .expiry_months = 6});
  // The same days on a type without an expiry must add no reminder in any of the cases.
  add_type(TypeRow{.id = "study", .accrual = "none"});
  row("e-1", "annual", LeaveLedgerKind::Opening, 5'000, "2023-12-31", "2023");
  row("e-1", "study", LeaveLedgerKind::Opening, 5'000, "2023-12-31", "2023");
  struct Case {
    const char* as_at;
    const char* reminder;
  };
  // The 2023 days expire on 30 June 2024.
  const Case cases[] = {
      {"2024-03-31", ""},
      {"2024-04-01", "leave_expires_90 Wanjiru's 5 days of annual expire soon."},
      {"2024-05-31", "leave_expires_30 Wanjiru's 5 days of annual expire soon."},
      {"2024-06-30", "leave_expires_30 Wanjiru's 5 days of annual expire soon."},
      {"2024-07-01",
       "leave_expired Wanjiru's 5 days of annual expired: forfeit, pay out or extend with a note."},
  };
  for (const Case& c : cases) {
    // Joins every reminder returned, so an extra one would fail the comparison as surely as a
    // missing one.
    std::string got;
    for (const Json& item : ok("leaveReminders", {Json{{"asAt", c.as_at}}})) {
      EXPECT_EQ(item["dueOn"], "2024-06-30");
      EXPECT_EQ(item["law"], "EA s.28(4)");
      EXPECT_EQ(item["employeeId"], "e-1");
      got += item.value("code", "") + " " + item.value("text", "");
    }
    EXPECT_EQ(got, c.reminder) << c.as_at;
  }
  // HR's own reminders carry them too.
  const Json all = ok("hrReminders", {Json{{"asAt", "2024-06-01"}}});
  EXPECT_TRUE(std::ranges::any_of(all, [](const Json& item) {
    return item["code"] == "leave_expires_30";
  })) << all.dump();
  // This member holds no grants, so asking for e-1 is refused.
  ctx->session_actor = member_actor({});
  EXPECT_EQ(refusal("leaveReminders", {Json{{"employeeId", "e-1"}}}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
}

TEST_F(LeaveReportsTest, TheBalancesExportReadsBackAsOpenings) {
  EmployeeInput staffed = person("Achieng", "2023-01-01");
  // Only Achieng gets a staff number; Baraka's lines must fall back to the employee id.
  staffed.staff_number = "S-1";
  put("e-1", staffed);
  hire("e-2", "Baraka");
  add_type(TypeRow{.id = "lt:ke.annual", .pack_key = "ke.annual"});
  // Neither this type nor sick accrues, and e-1 has no rows of them, so the export is expected to
  // hold no line of either for e-1.
  add_type(TypeRow{.id = "own-1", .accrual = "none"});
  add_type(TypeRow{.id = "sick", .accrual = "none", .health_class = true});
  row("e-2", "own-1", LeaveLedgerKind::Forfeit, -1'500, "2023-02-01", "2023");
  row("e-2", "sick", LeaveLedgerKind::Opening, 7'000, "2023-02-01", "2023");
  const Json query = {{"asAt", "2023-06-30"}};
  EXPECT_EQ(ok("leaveBalancesCsv", {query}),
            "staff number,type,days,as at\r\n"
            "S-1,ke.annual,21.000,2023-06-30\r\n"
            "e-2,ke.annual,21.000,2023-06-30\r\n"
            "e-2,own-1,-1.500,2023-06-30\r\n"
            "e-2,sick,7.000,2023-06-30\r\n");
  // With hr.view but not hr.sensitive the sick line goes, while the overdrawn own-1 line stays.
  ctx->session_actor = member_actor({"hr.view"});
  const Json filtered = {{"asAt", "2023-06-30"}, {"employeeId", "e-2"}};
  EXPECT_EQ(ok("leaveBalancesCsv", {filtered}),
            "staff number,type,days,as at\r\n"
            "e-2,ke.annual,21.000,2023-06-30\r\n"
            "e-2,own-1,-1.500,2023-06-30\r\n");
}

TEST_F(LeaveReportsTest, TheLiabilityValuesTheBasisTypeAtLeavePay) {
  hire("e-1", "Achieng");
  hire("e-2", "Baraka");
  // Ended before the as-at date, so this employee must not appear among the lines.
  hire("e-3", "Chebet", "2022-01-01", "2022-12-31");
  const Json query = {{"asAt", "2023-06-30"}, {"dims", {{"project", "p-9"}}}};
  // This type has neither the annual pack key nor monthly accrual, so there is nothing to value
  // leave by.
  add_type(TypeRow{.id = "upfront-only"});
  EXPECT_EQ(ok("leaveLiability", {query}), Json::array()) << "no basis type";

  // Archived on purpose: the pack key alone must be enough to make it the basis type.
  add_type(TypeRow{.id = "annual", .pack_key = "ke.annual", .archived = true});
  // Taking 25 of 21 days leaves -4, worth -4 × 3,000,000 × 12 / 260, which rounds to -553,846.
  row("e-2", "annual", LeaveLedgerKind::Taken, -25'000, "2023-03-01", "2023");
  const Json lines = ok("leaveLiability", {query});
  ASSERT_EQ(lines.size(), 2U) << "past staff are left out; a project does not filter";
  EXPECT_EQ(lines[0]["employeeId"], "e-1");
  EXPECT_EQ(lines[0]["daysMilli"], 21'000);
  EXPECT_EQ(lines[0]["amount"], 2'907'692) << "21 x 30,000.00 x 12 / 260";
  EXPECT_EQ(lines[0]["basis"], "Leave pay: basic × 12 / 260 working days");
  EXPECT_EQ(lines[0]["warnings"].size(), 1U);
  EXPECT_EQ(lines[1]["daysMilli"], -4'000);
  EXPECT_EQ(lines[1]["amount"], -553'846);
  std::vector<std::string> codes;
  for (const Json& warning : lines[1]["warnings"]) codes.push_back(warning["code"]);
  EXPECT_EQ(codes,
            (std::vector<std::string>{"leave_pay_basis_unverified", "leave_negative_balance"}));
  EXPECT_EQ(lines[1]["warnings"][1]["law"], "EA s.19");

  // The settings save the fixed divisor as "divisor".
  settings(R"({"leavePayBasis":"divisor","dayRateDivisor":26})");
  const Json divided = ok("leaveLiability", {Json{{"asAt", "2023-06-30"}, {"employeeId", "e-1"}}});
  ASSERT_EQ(divided.size(), 1U);
  // 21 × 3,000,000 / 26 is 2,423,076.92, rounded up. Rest days play no part under a fixed divisor.
  EXPECT_EQ(divided[0]["amount"], 2'423'077);
  EXPECT_EQ(divided[0]["basis"], "Leave pay: basic / 26 days");
}

TEST_F(LeaveReportsTest, APayRunPaysEncashedLeaveFromTheLedger) {
  hire("e-1", "Achieng");
  add_type(TypeRow{.id = "annual"});
  // The id is kept because the pay item's id is built from the ledger entry it pays.
  const Json paid = ok("encashLeave", {movement("e-1", "annual", 2'000, "2024-02-20")});
  ok("encashLeave", {movement("e-1", "annual", 1'000, "2024-03-05")});
  // The run ends on 2024-02-29, between the two pay-outs, so the one dated 2024-03-05 must stay
  // out of it.
  const PayrollRunContext february{
      .id = "r-feb", .period = "2024-02", .period_start = "2024-02-01", .period_end = "2024-02-29"};
  const auto employee = load_employee(books(), "e-1");
  ASSERT_TRUE(employee);
  const auto input =
      hr_pay_feed(books(), february, Employee{.id = "e-1", .data = employee->data, .warnings = {}});
  ASSERT_TRUE(input) << input.error().message;
  std::vector<std::string> items;
  for (const PayrollItem& item : input->items) {
    items.push_back(item.definition.id + " " + item.definition.name + " " +
                    std::to_string(item.rate));
  }
  // The rate is the value of both days together: 2 × 3,000,000 × 12 / 260 rounds to 276,923.
  EXPECT_EQ(items, (std::vector<std::string>{"leave:" + paid["id"].get<std::string>() +
                                             " Leave pay (2 days) 276923"}))
      << "only what is dated by the run's end";
}

}  // namespace
}  // namespace tavoro::db
