// Once an exit is approved its final dues are frozen, the leave they pay
// among them: Wanjiru's last day is 14 February 2025, and days of her leave
// paid out on or before it after that would be paid by no run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/hr/exits/dues/testing/dues_fixture.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Holds one employee with a draft resignation, and gives the test two probes: one asks for a leave
// payout and returns the answer as text, the other counts the payouts in the ledger. The test asks
// while the exit is a draft, submits and approves it, then asks again up to and past the last day.
class FrozenDuesWritesTest : public test_support::ApprovalTest<test_support::DuesTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    host->now = "2025-02-12T09:00:00.000Z";
    for (const std::string_view id : {"hr", "leave", "payroll", "final_dues"}) {
      set_module(id, true);
    }
    add_type(test_support::TypeRow{.id = "annual", .accrual = "monthly", .pack_key = "ke.annual"});
    put("e-1", test_support::pay_record("Wanjiru", 52'000'00, "2024-01-01"));
    const std::string procedure =
        procedure_snapshot_text(ProcedureRecord{.reason_given = true}, {}, {});
    // Written straight into the table as a draft, ready for submitExit. The dates agree: 28 days'
    // notice from 17 January ends on 14 February.
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO exits(id,employee_id,reason,notice_given_on,last_day,notice_days,notice_mode,"
        "procedure_json,clearance_json,status,created_by,created_at,updated_at) "
        "VALUES('x-1','e-1','resignation','2025-01-17','2025-02-14',28,'worked',?,'[]','draft',"
        "'m-5',?,?)",
        {procedure, std::string(test_support::kFixedNow), std::string(test_support::kFixedNow)}));
  }

  // Asks for one day, 1'000 thousandths. An accepted call gives "answered", a refused one its code
  // and message.
  std::string encash(std::string_view day) {
    return refusal("encashLeave", {Json{{"employeeId", "e-1"},
                                        {"typeId", "annual"},
                                        {"daysMilli", 1'000},
                                        {"effectiveDate", day},
                                        {"leaveYear", ""},
                                        {"note", "Paid out"}}});
  }

  std::string encashed() {
    return rows_text("SELECT count(*) FROM leave_ledger WHERE kind='encashment'");
  }
};

TEST_F(FrozenDuesWritesTest, LeaveIsNotPaidOutOnceTheExitsDuesAreFrozenAndApproved) {
  EXPECT_EQ(encash("2025-02-10"), "answered") << "a draft's dues are worked out again";
  ok("submitExit", {Json{{"id", "x-1"}, {"note", "Handover agreed"}}});
  ASSERT_EQ(code_of(decide(test_support::approver("m-1", "Owner", {"approvals.approve", "hr.view"}),
                           "exit", "x-1", true)),
            "answered");
  // 10 February was accepted under the draft, so only the approval can account for its refusal
  // now; 14 February shows that the last day itself is covered.
  for (const std::string_view day : {"2025-02-10", "2025-02-14"}) {
    EXPECT_EQ(encash(day),
              "INVALID_INPUT: Final dues are frozen. Reverse or cancel the exit to change its "
              "amounts")
        << day;
  }
  // One day past the last day another rule answers, hence the full message is compared.
  EXPECT_EQ(encash("2025-02-15"), "INVALID_INPUT: The employee is not employed on that date");
  // The one row is the draft's payout.
  EXPECT_EQ(encashed(), "1") << "nothing written by a refusal";
}

}  // namespace
}  // namespace tavoro::db
