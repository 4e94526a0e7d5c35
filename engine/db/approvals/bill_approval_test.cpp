// A bill held by a two-step policy, through the engine entry: submitted when
// issued, decided step by step by members of the named roles, posted by the
// last approval or sent back to draft by a rejection; kept from members outside
// its branch, withdrawn when voided or changed behind the approvers' backs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/approvals.hpp"
#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// Amounts are in cents, so the 15'000'000 used below is KES 150,000.00 and reaches this minimum,
// while 9'000'000 is KES 90,000.00 and stays under it.
constexpr std::int64_t kOver100k = 10'000'000;  // KES 100,000.00

// Each test issues its own bills against the policy that SetUp stores, then decides them as one
// actor or another. Where a test needs a different route or a branch, it adds that on top.
class BillApprovalTest : public test_support::ApprovalTest<test_support::PurchaseTest> {
 public:
  void SetUp() override {
    // Runs first, because the contact and the policy below are stored through what the base
    // fixture prepares.
    ApprovalTest::SetUp();
    supplier = contact("Mombasa Cement");
    // Step 0 goes to Finance and step 1 to Director. With allowSelf on, an owner working without a
    // session may take a role step whatever role it names.
    policy("bill", kOver100k, {role_step("Finance"), role_step("Director")}, {{"allowSelf", true}});
  }

  // A draft bill of `total` (no VAT), issued: submitted when a policy holds it.
  std::string issued_bill(std::int64_t total, Json members = Json::object()) {
    // The second argument is the VAT, so with 0 the bill's amount equals `total` and can be
    // compared directly with the policy's minimum.
    Json input = bill_input(supplier, {line(total, 0)});
    // Top-level keys in `members` replace those of the default input, for example `dims` to place
    // the bill in a branch.
    for (auto& [key, value] : members.items()) input[key] = value;
    const std::string id = created(input)["id"];
    ok("issueBill", {Json(id), nullptr});
    return id;
  }

  std::string bill_status(std::string_view id) { return bill(id)["status"]; }

  std::string supplier;
  core::Actor finance = approver("m-fin", "Finance", {"approvals.approve", "purchases.view"});
  // The role is in lower case while the step says "Director": role names match without regard to
  // ASCII case. The actor holds just approvals.approve, the grant asked of an approver at a role
  // step.
  core::Actor director = approver("m-dir", "director", {"approvals.approve"});
};

// Follows one bill through refusal, approval, rejection and a second submission, checking after
// each that the bill, the approval state and the history agree.
TEST_F(BillApprovalTest, TwoStepsApproveThenRejectSendTheBillBackToDraft) {
  const std::string small = issued_bill(9'000'000);
  EXPECT_EQ(bill_status(small), "open");  // under the minimum: posted at once

  const std::string id = issued_bill(15'000'000);
  EXPECT_EQ(bill_status(id), "pending_approval");
  // Kept until the end of the test, where its submissionId is compared with that of the second
  // submission.
  Json waiting = state("bill", id);
  EXPECT_EQ(waiting["status"], "pending_approval");
  EXPECT_EQ(waiting["step"], 0);
  EXPECT_EQ(waiting["amount"], 15'000'000);

  // The director may not take the first step, and a rejection needs a reason.
  EXPECT_EQ(code_of(decide(director, "bill", id, true)),
            "APPROVAL_FORBIDDEN: You cannot approve this step.");
  // Two spaces count as no reason, so the call is refused before the submission is looked up and
  // the bill stays at step 0.
  EXPECT_EQ(code_of(decide(finance, "bill", id, false, "  ")),
            "INVALID_INPUT: Add a reason for rejecting this document");

  // One approval of two moves the step from 0 to 1 and leaves the bill unposted.
  const auto first = decide(finance, "bill", id, true);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ((*first)["status"], "pending_approval");
  EXPECT_EQ((*first)["step"], 1);
  EXPECT_EQ(bill_status(id), "pending_approval");

  const auto second = decide(director, "bill", id, false, "Price is above the quote");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ((*second)["status"], "rejected");
  EXPECT_EQ((*second)["note"], "Price is above the quote");
  EXPECT_EQ(bill_status(id), "draft");
  // The join finds a row only when the bill points at a ledger entry, so 0 shows that the bill
  // went back to draft without having been posted.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM entries e JOIN bills b ON b.entry_id=e.id "
                      "WHERE b.id=?",
                      {id}),
            "0");

  // Two rows, since the refused attempts above stored nothing. The history counts steps from 1
  // while the state counts from 0, so Finance's approval at state step 0 is listed as step 1.
  const Json history = ok("approvalHistory", {Json("bill"), Json(id)});
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["actorId"], "m-fin");
  EXPECT_EQ(history[0]["step"], 1);
  EXPECT_EQ(history[1]["status"], "rejected");
  EXPECT_EQ(history[1]["standing"], "won");
  // One audit row for each recorded decision, an approval and a rejection; refusals return before
  // the audit is written.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM audit_log WHERE action='approval.decided'"), "2");

  // A rejected bill is issued again: a new submission, from the first step.
  ok("issueBill", {Json(id), nullptr});
  // The earlier approval belongs to the old submission id and does not count towards the new one,
  // so Finance has to approve again.
  const Json again = state("bill", id);
  EXPECT_EQ(again["status"], "pending_approval");
  EXPECT_EQ(again["step"], 0);
  EXPECT_NE(again["submissionId"], waiting["submissionId"]);
}

TEST_F(BillApprovalTest, TheLastApprovalPostsTheBillInTheSameWrite) {
  const std::string id = issued_bill(15'000'000);
  ASSERT_TRUE(decide(finance, "bill", id, true));
  const auto last = decide(director, "bill", id, true);
  ASSERT_TRUE(last) << last.error().message;
  EXPECT_EQ((*last)["status"], "approved");
  EXPECT_EQ(bill_status(id), "open");
  // The entry exists as soon as the last decision returns, because the bill's hook runs inside the
  // write that stores the decision.
  EXPECT_FALSE(bill(id)["entryId"].is_null());
  // Decided: nothing more to decide, by anyone.
  EXPECT_EQ(code_of(decide(finance, "bill", id, true)).substr(0, 8), "CONFLICT");
}

TEST_F(BillApprovalTest, OnePersonClearsOneStepOnly) {
  // Both steps name the same role, so the role test alone would let one Finance member clear the
  // whole route.
  policy("bill", kOver100k, {role_step("Finance"), role_step("Finance")},
         {{"id", "finance-twice"}, {"allowSelf", true}, {"minAmount", kOver100k + 1}});
  const std::string id = issued_bill(15'000'000);
  ASSERT_TRUE(decide(finance, "bill", id, true));
  // A member who approved the first step may not take the second...
  EXPECT_EQ(code_of(decide(finance, "bill", id, true)),
            "APPROVAL_FORBIDDEN: You cannot approve this step.");
  // ... and the device owner, the only member of a one-person book, only with a note.
  const std::string own = issued_bill(16'000'000);
  // Saving under the same id replaces the two Finance steps with two Owner steps. The bill in
  // `own` was submitted before this, the one in `owned` is submitted after it.
  ok("saveApprovalPolicy", {Json{{"id", "finance-twice"},
                                 {"docKind", "bill"},
                                 {"minAmount", kOver100k + 1},
                                 {"steps", {role_step("Owner"), role_step("Owner")}}}});
  const std::string owned = issued_bill(17'000'000);
  ASSERT_TRUE(decide(std::nullopt, "bill", owned, true));
  const Json owner_state = state("bill", owned);
  // Having approved step 0, the owner is told by the state itself that approving again is a
  // special case.
  ASSERT_EQ(owner_state["warnings"].size(), 1u);
  // The device owner passes the approver test a second time, where a member would be forbidden,
  // but a blank note is then refused. Nothing is stored, so the same step can be retried below
  // with a note.
  EXPECT_EQ(code_of(decide(std::nullopt, "bill", owned, true)),
            "INVALID_INPUT: Add a note because you are approving more than one step");
  const auto noted = decide(std::nullopt, "bill", owned, true, "Checked the delivery myself");
  ASSERT_TRUE(noted) << noted.error().message;
  EXPECT_EQ(bill_status(owned), "open");
  // Replacing the policy and deciding another bill leaves this earlier submission waiting.
  EXPECT_EQ(bill_status(own), "pending_approval");
}

TEST_F(BillApprovalTest, AMemberOutsideTheBillsBranchCannotSeeOrDecideIt) {
  const std::string nairobi = branch("NBO");
  const std::string mombasa = branch("MSA");
  const std::string id = issued_bill(15'000'000, {{"dims", {{"branchId", nairobi}}}});
  // Same role and grants as the approver `here` below, so the branch list is the one thing that
  // can explain the different answers.
  const core::Actor elsewhere =
      approver("m-msa", "Finance", {"approvals.approve", "purchases.view"},
               std::vector<std::string>{mombasa});
  // The first 16 characters are the whole code "BRANCH_FORBIDDEN"; the message after it is left
  // out of the comparison.
  EXPECT_EQ(code_of(as(elsewhere, "approvalState", {Json("bill"), Json(id)})).substr(0, 16),
            "BRANCH_FORBIDDEN");
  EXPECT_EQ(code_of(decide(elsewhere, "bill", id, true)).substr(0, 16), "BRANCH_FORBIDDEN");
  const core::Actor here = approver("m-nbo", "Finance", {"approvals.approve", "purchases.view"},
                                    std::vector<std::string>{nairobi});
  const auto seen = as(here, "approvalState", {Json("bill"), Json(id)});
  ASSERT_TRUE(seen) << seen.error().message;
  EXPECT_EQ((*seen)["branchId"], nairobi);
}

// The inbox and the decision have to agree: a bill that is not listed for a member cannot be
// decided by that member either.
TEST_F(BillApprovalTest, ARestrictedApproverWorksTheInboxOfTheirOwnBranches) {
  const std::string nairobi = branch("NBO");
  const std::string mombasa = branch("MSA");
  const std::string here = issued_bill(15'000'000, {{"dims", {{"branchId", nairobi}}}});
  const std::string there = issued_bill(16'000'000, {{"dims", {{"branchId", mombasa}}}});
  const core::Actor member = approver("m-nbo", "Finance", {"approvals.approve", "purchases.view"},
                                      std::vector<std::string>{nairobi});
  // A failed call yields its error code instead of ids, so the comparison fails with the cause in
  // view. Each id is followed by a space, hence the trailing spaces in the expected texts.
  const auto ids_of = [](const core::Result<Json>& rows, std::string_view member_name) {
    if (!rows) return rows.error().code;
    std::string ids;
    for (const Json& row : *rows) ids += row[member_name].get<std::string>() + " ";
    return ids;
  };
  EXPECT_EQ(ids_of(as(member, "approvalInbox", {}), "docId"), here + " ");
  EXPECT_EQ(ids_of(as(member, "approvalInboxRows", {}), "docId"), here + " ");
  // The whole book's approver still sees both.
  EXPECT_EQ(ids_of(as(finance, "approvalInboxRows", {}), "docId"), here + " " + there + " ");

  EXPECT_EQ(code_of(decide(member, "bill", there, true)).substr(0, 16), "BRANCH_FORBIDDEN");
  const auto decided = decide(member, "bill", here, true);
  ASSERT_TRUE(decided) << decided.error().message;
  EXPECT_EQ((*decided)["step"], 1);
  // The bill now waits at step 1 for the Director, so it leaves the Finance member's inbox
  // although it is still pending.
  EXPECT_EQ(ids_of(as(member, "approvalInboxRows", {}), "docId"), "");
}

// Covers both ways a submission is withdrawn: by the document's own change of state, and by a
// decision that finds the document altered.
TEST_F(BillApprovalTest, VoidingWithdrawsAndAStaleDocumentIsWithdrawnOnce) {
  const std::string voided = issued_bill(15'000'000);
  ok("voidBill", {Json(voided), Json("2024-02-02"), Json("Ordered twice")});
  EXPECT_EQ(state("bill", voided)["status"], "withdrawn");
  EXPECT_EQ(code_of(decide(finance, "bill", voided, true)).substr(0, 8), "CONFLICT");

  // A line changed behind the approvers' backs: the next decision withdraws.
  const std::string id = issued_bill(15'000'000);
  // Written straight to the table, so no engine call gets the chance to withdraw the submission.
  // The price differs from the submitted one by a single cent, which is enough to change the
  // fingerprint.
  exec("UPDATE bills SET input_json=json_set(input_json,'$.lines[0].unitPrice',15000001)");
  const auto stale = decide(finance, "bill", id, true);
  EXPECT_EQ(code_of(stale),
            "APPROVAL_STALE: This document changed after it was submitted, so its approval was "
            "withdrawn. Submit it again.");
  EXPECT_EQ(bill_status(id), "draft");
  // The voided bill's withdrawal has an audit row too, but without a reason, so the newest row is
  // the one to read.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.reason') AS r FROM audit_log WHERE "
                      "action='approval.withdrawn' ORDER BY id DESC LIMIT 1"),
            "stale");
  // The withdrawal outlived the error returned above: the retry finds no live submission and
  // answers a conflict instead of stale again.
  EXPECT_EQ(code_of(decide(finance, "bill", id, true)).substr(0, 8), "CONFLICT");
}

TEST_F(BillApprovalTest, AStaleDecisionInsideAnOpenWriteAnswersTheWithdrawal) {
  const std::string id = issued_bill(15'000'000);
  exec("UPDATE bills SET input_json=json_set(input_json,'$.lines[0].unitPrice',15000001)");
  std::optional<ApprovalState> answered;
  // decide_approval is called directly here, so the test sets the acting member itself and clears
  // it again before the later checks.
  books().session_actor = finance;
  const auto written = write_transaction(books(), [&](BooksContext& inner) -> core::Status {
    // An error here would end the lambda and roll back the outer write, withdrawal included. The
    // call therefore has to succeed and report Withdrawn as the state.
    answered = TAVORO_TRY(decide_approval(inner, "bill", id, true, std::nullopt));
    return {};
  });
  books().session_actor.reset();
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(answered->status, ApprovalStatus::Withdrawn);
  // The withdrawal stayed: the next decision finds nothing to decide.
  EXPECT_EQ(state("bill", id)["status"], "withdrawn");
  EXPECT_EQ(code_of(decide(finance, "bill", id, true)).substr(0, 8), "CONFLICT");
}

}  // namespace
}  // namespace tavoro::db
