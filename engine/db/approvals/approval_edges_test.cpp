// The edges of the approvals: kinds whose hooks have not registered, switching
// approvals off with documents waiting, and the change marks of tables named
// from outside the engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "db/approvals/approvals.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::role_step;

// Sets no policy of its own; each test that needs one adds it, so the kinds and minimums stand
// beside what they affect.
class ApprovalEdgeTest : public test_support::ApprovalTest<test_support::PurchaseTest> {};

TEST_F(ApprovalEdgeTest, KindsWithoutARegisteredHookAreRefused) {
  // Pay runs register theirs with the payroll methods, HR's kinds with HR's.
  const auto submit = [&](std::string_view kind) {
    // No document "d-1" is created, so a kind with a hook is refused by its own lookup and a kind
    // without one before that.
    return refusal("submitForApproval", {Json{{"docKind", kind}, {"docId", "d-1"}, {"amount", 0}}});
  };
  EXPECT_EQ(submit("nonsense"),
            "APPROVAL_UNREGISTERED: This document kind has not registered its approval handler.");
  // A "not found" answer proves the hook is registered: only the kind's own handler words its
  // refusal this way.
  const std::pair<std::string_view, std::string_view> kRegistered[] = {
      {"leave_request", "INVALID_INPUT: Leave request not found"},
      {"overtime", "INVALID_INPUT: Overtime claim not found"},
      {"shift_swap", "INVALID_INPUT: Swap not found"},
      {"exit", "NOT_FOUND: Exit not found"},
  };
  for (const auto& [kind, refused] : kRegistered) EXPECT_EQ(submit(kind), refused) << kind;
  // Refused submissions must leave no row behind, whichever check turned them down.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM approval_submissions"), "0");
}

TEST_F(ApprovalEdgeTest, ASubmissionMustMatchItsDocumentAndIsMadeOnce) {
  // The step names no person or role, only the requester's manager, who has to be looked up when
  // the journal is submitted.
  policy("journal", 0, {{{"kind", "manager"}}}, {{"id", "to-manager"}});
  const Json draft = {{"date", "2024-02-05"},
                      {"memo", "Rent"},
                      {"source", "manual"},
                      {"lines",
                       {{{"accountId", account("6100")}, {"amount", 2'500}},
                        {{"accountId", account("2000")}, {"amount", -2'500}}}}};
  const Json held = ok("postEntry", {draft});
  const std::string id = held["id"];
  // No one's manager is known yet: the step goes to HR, and says so.
  EXPECT_EQ(held["policy"]["steps"], Json::array({{{"kind", "hr_group"}}}));
  EXPECT_EQ(held["routingNote"], "No employee record linked to the requester; sent to HR");

  // Gives the refusal's text, or "answered" when the call succeeds. Amount and branch vary because
  // both are compared with the document.
  const auto submit = [&](std::int64_t amount, Json branch) {
    return refusal("submitForApproval", {Json{{"docKind", "journal"},
                                              {"docId", id},
                                              {"amount", amount},
                                              {"branchId", std::move(branch)}}});
  };
  const std::string conflict =
      "CONFLICT: This approval was already decided or the document changed. Refresh and review "
      "it again.";
  // The journal is for 2'500 and has no branch, so one unit too many, or a branch named, is enough
  // for a conflict.
  EXPECT_EQ(submit(2'501, nullptr), conflict);
  EXPECT_EQ(submit(2'500, "b-1"), conflict);
  // Pending already: answered as it stands, nothing written.
  const std::string submissions = rows_text("SELECT submission_id AS s FROM approval_submissions");
  EXPECT_EQ(submit(2'500, nullptr), "answered");
  // Comparing the ids, not just a count, also catches a submission replaced by a new one.
  EXPECT_EQ(rows_text("SELECT submission_id AS s FROM approval_submissions"), submissions);

  // The memo is no part of what was approved; an amount is.
  exec("UPDATE approval_journals SET draft_json=json_set(draft_json,'$.memo','Office rent')");
  EXPECT_EQ(state("journal", id)["status"], "pending_approval");
  // Both lines change together, so the draft still balances at 2'600. The table is written
  // directly and no engine method withdraws anything: the state comes out as withdrawn because the
  // draft no longer matches its submission.
  exec(
      "UPDATE approval_journals SET draft_json=json_set(draft_json,'$.lines[0].amount',2600,"
      "'$.lines[1].amount',-2600)");
  EXPECT_EQ(state("journal", id)["status"], "withdrawn");
  // A discarded journal is closed to a new submission.
  ok("discardApprovalJournal", {Json(id)});
  // The amount matches the changed draft, so the refusal comes from the journal being closed and
  // not from a mismatch.
  EXPECT_EQ(submit(2'600, nullptr),
            "INVALID_INPUT: This document is closed; undo it before resubmitting");
}

TEST_F(ApprovalEdgeTest, OnATeamTheMakerOfAMoneyDocumentNeverApprovesIt) {
  // Both kinds allow self-approval on paper, so the different outcomes below come from the kind of
  // document alone.
  policy("journal", 0, {role_step("Finance")}, {{"allowSelf", true}});
  policy("bill", 0, {role_step("Finance")}, {{"allowSelf", true}});
  // The maker has the very role and approval permission the step asks for; having made the journal
  // is the one thing in the way.
  const core::Actor maker = test_support::approver(
      "m-fin", "Finance",
      {"approvals.approve", "money.edit", "money.view", "purchases.edit", "purchases.view"});
  const Json draft = {{"date", "2024-02-05"},
                      {"memo", "Rent"},
                      {"source", "manual"},
                      {"lines",
                       {{{"accountId", account("6100")}, {"amount", 2'500}},
                        {{"accountId", account("2000")}, {"amount", -2'500}}}}};
  const auto journal = as(maker, "postEntry", {draft});
  ASSERT_TRUE(journal) << journal.error().message;
  EXPECT_EQ((*journal)["requesterId"], "m-fin");
  EXPECT_EQ(code_of(decide(maker, "journal", (*journal)["id"].get<std::string>(), true)),
            "APPROVAL_FORBIDDEN: You cannot approve this step.");

  // A bill is no money document: with self-approval its maker may approve it.
  const auto bill_made =
      as(maker, "createBill", {bill_input(contact("Kisumu Hardware"), {line(5'000, 0)})});
  ASSERT_TRUE(bill_made) << bill_made.error().message;
  const std::string bill_id = (*bill_made)["id"];
  // Issuing is what puts the bill up for approval; the maker's decision below then opens it.
  ASSERT_TRUE(as(maker, "issueBill", {Json(bill_id), nullptr}));
  const auto approved = decide(maker, "bill", bill_id, true);
  ASSERT_TRUE(approved) << approved.error().message;
  EXPECT_EQ(bill(bill_id)["status"], "open");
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
  // The submission is marked as withdrawn and kept, not deleted.
  EXPECT_EQ(rows_text("SELECT withdrawn AS w FROM approval_submissions"), "1");
  // With approvals off the bill is issued without waiting.
  ok("issueBill", {Json(id), nullptr});
  EXPECT_EQ(bill(id)["status"], "open");
}

TEST_F(ApprovalEdgeTest, ChangeMarksReadOnlyTablesOfTheSchemaQuotedAsNames) {
  // In SQL a doubled quote inside a quoted name stands for one quote, so this table is called odd
  // "name" table, as spelled in the list below.
  exec(R"(CREATE TABLE "odd ""name"" table"(x))");
  exec(R"(INSERT INTO "odd ""name"" table" VALUES(1),(2))");
  const std::vector<std::string> tables = {"accounts", "odd \"name\" table",
                                           "approval_submissions"};
  const auto marks = table_change_marks(books(), tables);
  ASSERT_TRUE(marks) << marks.error().message;
  // Marks come back in the order the tables were asked for. Index 1 is the odd table, whose two
  // inserted rows have rowids 1 and 2.
  EXPECT_EQ((*marks)[1]["maxRowid"], 2);
  // The ids are text holding a JSON array, empty here as nothing was submitted. The mark for
  // accounts carries no such field.
  EXPECT_EQ((*marks)[2]["ids"], "[]");
  EXPECT_FALSE((*marks)[0].contains("ids"));
  // Each name is asked for alone, so a refusal belongs to that name. Two carry extra SQL, one is a
  // real table of SQLite's own, and one does not exist; all get the same answer.
  for (const std::string& name :
       {std::string("accounts; DROP TABLE accounts"), std::string("sqlite_master"),
        std::string("accounts WHERE 1=0 UNION SELECT 7"), std::string("missing")}) {
    const std::vector<std::string> one = {name};
    const auto refused = table_change_marks(books(), one);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().message, "Unknown table") << name;
  }
  // The accounts table is still there, so the DROP inside the first name was not run.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM sqlite_master WHERE name='accounts'"), "1");
}

}  // namespace
}  // namespace tavoro::db
