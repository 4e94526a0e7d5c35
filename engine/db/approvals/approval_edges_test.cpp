// The edges of the approvals: kinds whose hooks have not registered, switching
// approvals off with documents waiting, and the change marks of tables named
// from outside the engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/approvals/approvals.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::role_step;

class ApprovalEdgeTest : public test_support::ApprovalTest<test_support::PurchaseTest> {};

TEST_F(ApprovalEdgeTest, KindsWithoutARegisteredHookAreRefused) {
  for (const std::string_view kind : {"payroll_run", "leave_request", "exit", "nonsense"}) {
    EXPECT_EQ(
        refusal("submitForApproval", {Json{{"docKind", kind}, {"docId", "d-1"}, {"amount", 0}}}),
        "APPROVAL_UNREGISTERED: This document kind has not registered its approval handler.")
        << kind;
  }
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM approval_submissions"), "0");
}

TEST_F(ApprovalEdgeTest, SwitchingApprovalsOffWithdrawsWhatWaits) {
  policy("bill", 0, {role_step("Finance")}, {{"allowSelf", true}});
  const std::string id = created(bill_input(contact("Kisumu Hardware"), {line(50'000, 0)}))["id"];
  ok("issueBill", {Json(id), nullptr});
  ASSERT_EQ(bill(id)["status"], "pending_approval");
  // Leave needs approvals: off first.
  ok("setModuleEnabled", {Json("leave"), Json(false)});
  ok("setModuleEnabled", {Json("approvals"), Json(false)});
  EXPECT_EQ(bill(id)["status"], "draft");
  EXPECT_EQ(rows_text("SELECT withdrawn AS w FROM approval_submissions"), "1");
  // With approvals off the bill is issued without waiting.
  ok("issueBill", {Json(id), nullptr});
  EXPECT_EQ(bill(id)["status"], "open");
}

TEST_F(ApprovalEdgeTest, ChangeMarksReadOnlyTablesOfTheSchemaQuotedAsNames) {
  exec(R"(CREATE TABLE "odd ""name"" table"(x))");
  exec(R"(INSERT INTO "odd ""name"" table" VALUES(1),(2))");
  const std::vector<std::string> tables = {"accounts", "odd \"name\" table",
                                           "approval_submissions"};
  const auto marks = table_change_marks(books(), tables);
  ASSERT_TRUE(marks) << marks.error().message;
  EXPECT_EQ((*marks)[1]["maxRowid"], 2);
  EXPECT_EQ((*marks)[2]["ids"], "[]");
  EXPECT_FALSE((*marks)[0].contains("ids"));
  for (const std::string& name :
       {std::string("accounts; DROP TABLE accounts"), std::string("sqlite_master"),
        std::string("accounts WHERE 1=0 UNION SELECT 7"), std::string("missing")}) {
    const std::vector<std::string> one = {name};
    const auto refused = table_change_marks(books(), one);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().message, "Unknown table") << name;
  }
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM sqlite_master WHERE name='accounts'"), "1");
}

}  // namespace
}  // namespace tavoro::db
