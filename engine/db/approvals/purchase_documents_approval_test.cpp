// Purchase orders and payment runs held for approval, through the engine entry:
// each carries the approval in its own status, back to draft on rejection, a
// rejected run without its frozen snapshot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/purchases/testing/order_fixture.hpp"
#include "db/purchases/testing/run_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::approver;
using test_support::role_step;

// The role given here is the one both policies below ask for with role_step("Buyer"), so this
// actor can decide their single step.
const core::Actor kBuyer = approver("m-buy", "Buyer", {"approvals.approve"});

class OrderApprovalTest : public test_support::ApprovalTest<test_support::OrderTest> {};

// Each order has a line at 5'000, above the policy's 1'000, so approvePurchaseOrder doesn't finish
// the approval but leaves the order pending until the buyer decides.
TEST_F(OrderApprovalTest, AnApprovedOrderCanBeSentAndARejectedOneIsADraftAgain) {
  policy("purchase_order", 1'000, {role_step("Buyer")});
  const std::string kept = draft_order({line(1, 5'000)})["id"];
  EXPECT_EQ(ok("approvePurchaseOrder", {Json(kept)})["status"], "pending_approval");
  // While it waits, the order can't be sent; the same call succeeds after the decision.
  EXPECT_NE(refusal("sendPurchaseOrder", {Json(kept)}), "ok");
  ASSERT_TRUE(decide(kBuyer, "purchase_order", kept, true));
  EXPECT_EQ(ok("sendPurchaseOrder", {Json(kept)})["status"], "sent");

  const std::string refused = draft_order({line(2, 5'000)})["id"];
  ok("approvePurchaseOrder", {Json(refused)});
  ASSERT_TRUE(decide(kBuyer, "purchase_order", refused, false, "Use the framework supplier"));
  EXPECT_EQ(rows_text("SELECT status AS s FROM purchase_orders WHERE id=?", {refused}), "draft");
  // Cancelling withdraws a waiting order's submission.
  ok("approvePurchaseOrder", {Json(refused)});
  ok("closePurchaseOrder", {Json(refused), Json(true), Json("Not needed")});
  // This is the order's second submission, made after the first was rejected, so the test also
  // shows that a rejected order can be submitted again.
  EXPECT_EQ(state("purchase_order", refused)["status"], "withdrawn");
}

class RunApprovalTest : public test_support::ApprovalTest<test_support::RunTest> {};

// The policy starts at 0 and the run pays 80'000, so it is held, and the waiting approval must
// show that full amount.
TEST_F(RunApprovalTest, ARejectedRunGoesBackToDraftWithoutItsSnapshot) {
  policy("payment_run", 0, {role_step("Buyer")});
  const std::string supplier = contact("Acme Supplies Ltd");
  bank_details(supplier);
  const Json bill = open_bill(supplier, 80'000);
  const std::string run = ok("createPaymentRun", {run_input({allocation(bill, 80'000)})})["id"];
  EXPECT_EQ(ok("submitPaymentRun", {Json(run)})["status"], "pending_approval");
  const Json waiting = state("payment_run", run);
  EXPECT_EQ(waiting["amount"], 80'000);

  ASSERT_TRUE(decide(kBuyer, "payment_run", run, false, "Pay after the delivery check"));
  // IS NULL yields 1 when the snapshot is gone, hence "draft 1" for the two columns.
  EXPECT_EQ(rows_text("SELECT status AS a,snapshot_json IS NULL AS b FROM payment_runs WHERE id=?",
                      {run}),
            "draft 1");
  // Submits the same run again, since a rejection sends it back without ending it.
  ok("submitPaymentRun", {Json(run)});
  ASSERT_TRUE(decide(kBuyer, "payment_run", run, true));
  EXPECT_EQ(rows_text("SELECT status AS s FROM payment_runs WHERE id=?", {run}), "approved");
}

}  // namespace
}  // namespace tavoro::db
