/*
 * Runs the employment change commands by name against two people hired on 2024-01-01, then checks
 * the returned JSON, the refusal texts and the rows left in the tables. Amounts are in cents, so
 * 5'000'000 is 50,000.00 a month. Steps within a test build on each other: policies, events and
 * the session actor stay in force until replaced, so moving a step can change what later ones
 * expect.
 */
#include "db/hr/changes/employee_change.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::member_actor;
using test_support::role_step;

class EmployeeChangeTest : public test_support::ApprovalTest<test_support::HrTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    for (std::string_view id : {"e-1", "e-2"}) {
      EmployeeInput input = test_support::person("Person " + std::string(id));
      input.basic_pay = 5'000'000;
      put(id, input);
      // The pay is given in the hire event as well as on the record, because the record is
      // refreshed from the events after a change and a pay change is measured against the dated
      // state.
      record_event(id, EventKind::Hire, "2024-01-01", R"({"basicPay":5000000})");
    }
  }

  // Dated a month after the hire, so that it falls within service. The recurring items are sent as
  // an empty list, which leaves basic pay as the thing that changes.
  static Json pay_change(std::string_view employee, core::Amount basic_pay,
                         std::string_view note = "annual review") {
    return Json{{"employeeId", employee},
                {"effectiveDate", "2024-02-01"},
                {"basicPay", basic_pay},
                {"recurringItems", Json::array()},
                {"note", note}};
  }

  std::string basic_pay_of(std::string_view employee) {
    // A missing basicPay shows up as -1 and cannot be mistaken for a pay of 0.
    return std::to_string(stored(employee).value("basicPay", -1));
  }
};

TEST_F(EmployeeChangeTest, APayChangeSaysWhetherOvertimeIsPaid) {
  EXPECT_FALSE(stored("e-1").value("overtimeEligible", false));
  // Basic pay is kept at the hired amount, so the overtime flag is what this change alters.
  Json change = pay_change("e-1", 5'000'000);
  change["overtimeEligible"] = true;
  ok("recordPayChange", {change});
  EXPECT_TRUE(stored("e-1").value("overtimeEligible", false));
  ok("recordPayChange", {pay_change("e-1", 5'200'000)});
  EXPECT_TRUE(stored("e-1").value("overtimeEligible", false))
      << "a change that does not say keeps it";
}

// A rise from 50,000.00 to 55,000.00 a month is 60,000.00 a year.
TEST_F(EmployeeChangeTest, APolicyHoldsAPayChangeLargerThanItsMinimum) {
  policy("employee_change", 6'000'000, Json::array({role_step("HR")}));
  const Json recorded = ok("recordPayChange", {pay_change("e-1", 5'500'000)});
  EXPECT_FALSE(recorded["pendingApproval"].get<bool>()) << "a minimum of exactly the size";
  EXPECT_EQ(basic_pay_of("e-1"), "5500000");

  // Uses e-2, whose pay is still 5,000,000, so the rise again has a yearly size of 6,000,000 and
  // the minimum alone differs from the step before.
  policy("employee_change", 5'999'999, Json::array({role_step("HR")}));
  const Json held = ok("recordPayChange", {pay_change("e-2", 5'500'000)});
  EXPECT_TRUE(held["pendingApproval"].get<bool>()) << "a minimum one cent below the size";
  EXPECT_EQ(held["approvalId"], nullptr);
  EXPECT_EQ(basic_pay_of("e-2"), "5000000") << "unchanged until approved";
  // The one event is the hire; the held rise is in employee_changes. The rise of e-1 was recorded
  // at once and left no row there, so the next query sees a single change.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM employee_events WHERE employee_id='e-2'"), "1");
  EXPECT_EQ(rows_text("SELECT status||' '||amount FROM employee_changes"), "pending 6000000");

  const std::string id = held["id"].get<std::string>();
  // The decision comes from another person, m-9, who holds the HR role that the policy step asks
  // for. The true argument approves.
  ASSERT_EQ(code_of(decide(approver("m-9", "HR", {"approvals.approve", "hr.view"}),
                           "employee_change", id, true)),
            "answered");
  // Approval creates the event and links the two both ways: the change points to it by event_id,
  // and the event's approval_id is made of the document kind and the change id joined by bars.
  EXPECT_EQ(rows_text("SELECT c.status||' '||e.kind||' '||e.approval_id FROM employee_changes c "
                      "JOIN employee_events e ON e.id=c.event_id"),
            "applied pay approval|employee_change|" + id);
  EXPECT_EQ(basic_pay_of("e-2"), "5500000");

  const Json refused = ok("recordPayChange", {pay_change("e-2", 9'000'000)});
  ASSERT_EQ(
      code_of(decide(approver("m-9", "HR", {"approvals.approve", "hr.view"}), "employee_change",
                     refused["id"].get<std::string>(), false, "not this year")),
      "answered");
  // A rejected change never gets an event, so the NULL event_id picks it out from the one approved
  // above.
  EXPECT_EQ(rows_text("SELECT status FROM employee_changes WHERE event_id IS NULL"), "rejected");
  EXPECT_EQ(basic_pay_of("e-2"), "5500000");

  // A policy from 0 holds the changes that carry no amount, never a probation decision.
  policy("employee_change", 0, Json::array({role_step("HR")}));
  const auto change = [](std::string_view kind, Json data) {
    return Json{{"employeeId", "e-1"},
                {"kind", kind},
                {"effectiveDate", "2024-02-01"},
                {"data", std::move(data)},
                {"note", ""}};
  };
  // A job change has size 0, and a policy from 0 still holds it.
  EXPECT_TRUE(
      ok("recordEmployeeEvent", {change("job", {{"jobTitle", "Cashier"}})})["pendingApproval"]
          .get<bool>());
  EXPECT_FALSE(
      ok("recordEmployeeEvent", {change("probation_confirm", Json::object())})["pendingApproval"]
          .get<bool>());
}

TEST_F(EmployeeChangeTest, OnesOwnPayIsGuardedAndTheOwnersIsTold) {
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-1'");
  // payroll.edit is granted on purpose, so that the refusal comes from the own-pay guard and not
  // from a missing permission.
  books().session_actor = member_actor({"payroll.edit", "hr.edit"});
  EXPECT_EQ(refusal("recordPayChange", {pay_change("e-1", 5'500'000)}),
            "HR_FORBIDDEN: You can't change your own pay or bank details. Ask another person with "
            "payroll access.");
  // With no session actor and e-1 linked to device-owner, the change counts as the owner's own. It
  // is allowed, but a blank note is refused first.
  books().session_actor.reset();
  exec("UPDATE employees SET user_id='device-owner' WHERE id='e-1'");
  EXPECT_EQ(refusal("recordPayChange", {pay_change("e-1", 5'500'000, " ")}),
            "NOTE_REQUIRED: You're changing your own pay or bank details. Add a note; the other "
            "people with payroll access are told.");
  ok("recordPayChange", {pay_change("e-1", 5'500'000)});
  // The recipient is a permission and not a person, so one row serves everyone with payroll
  // access. The single row also shows that the two refused attempts left no notice.
  EXPECT_EQ(rows_text("SELECT recipient||' '||text FROM hr_notices"),
            "payroll.edit The Owner changed their own pay.");
}

TEST_F(EmployeeChangeTest, EachKindOfChangeIsCheckedBeforeAnythingIsWritten) {
  // The manager line is read from the events for the change's date, never the column.
  record_event("e-2", EventKind::Manager, "2024-01-01", R"({"managerId":"e-1"})");
  struct Case {
    const char* kind;
    const char* data;
    std::string expected;
  };
  // The cases share one setup, which works because a refused change must leave nothing behind; the
  // count after the loop confirms it. In the last case the spell starts on 2024-01-01, so 12
  // months end on 2025-01-01. An end of 2025-02-01 with no agreement raises both warnings, and the
  // empty note turns them into one refusal.
  const std::vector<Case> cases = {
      {"pay", "{}", "INVALID_INPUT: Enter the new basic pay"},
      {"pay", R"({"basicPay":-1})", "INVALID_INPUT: Basic pay cannot be negative"},
      {"job", R"({"overtimeEligible":true})",
       "INVALID_INPUT: Enter the new job title or employment type"},
      {"job", R"({"wage":1})", "INVALID_INPUT: Check the change details for this kind of change"},
      {"manager", R"({"managerId":"e-2"})",
       "INVALID_INPUT: This would make a reporting loop: they would end up managing their own "
       "manager. Choose a different manager."},
      {"manager", R"({"managerId":"e-9"})",
       "INVALID_INPUT: Choose a manager from your people list"},
      {"status", R"({"status":"exited"})", "INVALID_INPUT: Choose active or suspended"},
      {"rehire", "{}",
       "INVALID_INPUT: Rehire is only for someone who has left. To correct a wrong exit, reverse "
       "the exit event."},
      {"hire", "{}", "INVALID_INPUT: Use Hire for a new person and Reverse for a correction"},
      {"probation_extend", R"({"probationEnd":"2025-02-01"})",
       "NOTE_REQUIRED: Probation can be extended only with the employee's agreement. Probation "
       "would run past 12 months in total. Add a note to continue."},
  };
  for (const Case& c : cases) {
    const Json input{{"employeeId", "e-1"},
                     {"kind", c.kind},
                     {"effectiveDate", "2024-02-01"},
                     {"data", core::parse_json(c.data)},
                     {"note", ""}};
    EXPECT_EQ(refusal("recordEmployeeEvent", {input}), c.expected) << c.kind << " " << c.data;
  }
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM employee_events"), "3")
      << "the two hires and the manager only";
  // The same job data was refused for its content in the loop above. For a member without
  // payroll.edit the answer is about access, which shows that the permission is checked before the
  // rules of the kind.
  books().session_actor = member_actor({"hr.edit"});
  EXPECT_EQ(refusal("recordEmployeeEvent", {Json{{"employeeId", "e-1"},
                                                 {"kind", "job"},
                                                 {"effectiveDate", "2024-02-01"},
                                                 {"data", {{"overtimeEligible", true}}},
                                                 {"note", ""}}}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.")
      << "a pay field needs payroll.edit whatever the kind";
}

TEST_F(EmployeeChangeTest, AReversedPayChangeGivesBackThePayBeforeIt) {
  const Json rise = ok("recordPayChange", {pay_change("e-1", 5'500'000)});
  const std::string rise_id = rise["id"].get<std::string>();
  EXPECT_EQ(basic_pay_of("e-1"), "5500000");
  // A note of blanks counts as none, and the refusal leaves the rise standing for the next step.
  EXPECT_EQ(refusal("reverseEmployeeEvent", {Json{{"id", rise_id}, {"note", "  "}}}),
            "INVALID_INPUT: Add a note saying why this is reversed");
  const Json reversal =
      ok("reverseEmployeeEvent", {Json{{"id", rise_id}, {"note", " keyed the wrong amount"}}});
  EXPECT_EQ(reversal["reversesId"], rise_id);
  EXPECT_EQ(reversal["input"]["note"], " keyed the wrong amount") << "stored as given";
  // With the rise cancelled, the refreshed record falls back to the pay in the hire event.
  EXPECT_EQ(basic_pay_of("e-1"), "5000000");
  // Just one entry, so the attempt with the blank note was not audited as a reversal.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM audit_log WHERE action='hr.event.reversed'"), "1");

  // These are sent with a real note, so each refusal is about the event itself. Neither a reversed
  // event nor a reversal can be reversed again.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {rise_id, "INVALID_INPUT: This change is already reversed"},
      {reversal["id"].get<std::string>(),
       "INVALID_INPUT: A reversal can't be reversed. Record the change again instead."},
      {"ev-none", "NOT_FOUND: Event not found"},
  };
  for (const auto& [id, expected] : refusals) {
    EXPECT_EQ(refusal("reverseEmployeeEvent", {Json{{"id", id}, {"note", "again"}}}), expected);
  }
}

}  // namespace
}  // namespace tavoro::db
