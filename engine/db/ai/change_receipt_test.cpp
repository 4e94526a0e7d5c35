// The receipt worked out after a change's steps ran, against real books: a
// document made and then changed is listed once with its number and total,
// documents sent on to the fiscal device are followed up, the accounts the
// new entries touched are shown only to a person who may see money, and a
// restore's guard reads exactly the records the change touched.
#include "db/ai/change_receipt.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "changes/plan_record.hpp"
#include "db/ai/change_record.hpp"
#include "db/bank/testing/bank_fixture.hpp"
#include "db/entry/assistant_bindings.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class InvoiceReceiptTest : public test_support::SalesTest {
 public:
  // An invoice created and then issued by the step that refers to it.
  changes::Plan created_and_issued(std::vector<std::string> blocks) {
    changes::Plan plan;
    Json draft = invoice_input(Json::array({line(10'000)}));
    draft["draft"] = true;
    plan.steps = {
        {"createInvoice", {draft}},
        {"issueInvoice", {Json{{"$result", 0}, {"path", Json::array({"id"})}}}},
    };
    plan.blocks = std::move(blocks);
    return plan;
  }

  core::Result<changes::Applied> receipt_of(const changes::Plan& plan) {
    const PlannerCalls& calls = assistant_planner_calls();
    const auto run = run_plan_steps(books(), calls.call, plan.steps);
    if (!run) return std::unexpected(run.error());
    return assemble_change_receipt(books(), calls, plan, *run);
  }
};

TEST_F(InvoiceReceiptTest, AnInvoiceMadeAndIssuedIsOneDocumentFollowedToTheDevice) {
  const auto receipt = receipt_of(created_and_issued({"etims"}));
  ASSERT_TRUE(receipt) << receipt.error().message;
  const std::string invoice = receipt->results[0]["id"];
  ASSERT_EQ(receipt->public_receipt.documents.size(), 1U);
  const changes::AiDocumentReceipt& document = receipt->public_receipt.documents[0];
  EXPECT_EQ(document.id, invoice);
  EXPECT_EQ(document.kind, "invoice");
  EXPECT_EQ(document.handle, receipt->results[1]["number"]);
  EXPECT_EQ(document.status, receipt->results[1]["status"]);
  EXPECT_NE(document.status, "draft");
  EXPECT_EQ(document.total, 11'600);
  EXPECT_EQ(document.balance_after, 11'600);
  // The draft the first step made is not on its way to the device yet.
  EXPECT_EQ(receipt->after_effects,
            (std::vector<changes::AiAfterEffect>{{invoice, "invoice", "awaiting_device"}}));
  ASSERT_EQ(receipt->public_receipt.entry_ids.size(), 1U);
  EXPECT_EQ(receipt->public_receipt.entry_ids[0],
            rows_text("SELECT id FROM entries WHERE source_ref=? OR id IN (SELECT entry_id FROM "
                      "invoices WHERE id=?)",
                      {invoice, invoice}));
  std::string balances;
  for (const changes::AiBalanceAfter& after : receipt->public_receipt.balances_after) {
    balances += rows_text("SELECT code FROM accounts WHERE id=?", {after.account_id}) + ":" +
                std::to_string(after.amount) + "@" + after.as_at + " ";
  }
  EXPECT_EQ(balances, "1100:11600@2024-03-01 2100:-1600@2024-03-01 4000:-10000@2024-03-01 ");
}

TEST_F(InvoiceReceiptTest, WithoutTheDeviceOrTheMoneyGrantLessIsShown) {
  const auto without_device = receipt_of(created_and_issued({}));
  ASSERT_TRUE(without_device) << without_device.error().message;
  EXPECT_TRUE(without_device->after_effects.empty());

  books().session_actor = test_support::member_actor({"sales.edit", "sales.view"});
  const auto clerk = receipt_of(created_and_issued({"etims"}));
  ASSERT_TRUE(clerk) << clerk.error().message;
  EXPECT_EQ(clerk->public_receipt.entry_ids.size(), 1U);
  EXPECT_TRUE(clerk->public_receipt.balances_after.empty());
  EXPECT_FALSE(ai_reader_sees_money(books()));

  // A document the person may not read fails the receipt.
  books().session_actor = test_support::member_actor({"sales.edit"});
  const auto unread = receipt_of(created_and_issued({}));
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().code, "NO_PERMISSION");
}

TEST(ReceiptIds, OnlyTextsThatNameARecordAreCollected) {
  std::vector<std::string> ids;
  collect_record_ids(Json("e-1"), ids);
  collect_record_ids(Json::parse(R"({"entryId":"e-2","memo":"e-9","lines":[{"lineId":"l-1",
    "accountId":"a-1"},{"id":"l-2"}],"transactionIds":["e-8"]})"),
                     ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"e-1", "e-2", "l-1", "l-2"}));
}

class RestoreGuardTest : public test_support::BankTest {};

TEST_F(RestoreGuardTest, AReversedEntrysGuardReadsTheRecordsTheChangeMade) {
  const std::string spend = post("2024-02-05", {{"6200", 10'000}, {"1020", -10'000}});
  post("2024-02-06", {{"6200", 700}, {"1020", -700}});
  const auto operations = changes::read_change_operations(Json::parse(
      R"([{"op":"transaction.void","id":")" + spend + R"(","reason":"Entered twice"}])"));
  ASSERT_TRUE(operations);
  const PlannerCalls& calls = assistant_planner_calls();
  const auto plan = plan_change_set(books(), calls, *operations);
  ASSERT_TRUE(plan) << plan.error().message;
  const auto run = run_plan_steps(books(), calls.call, plan->steps);
  ASSERT_TRUE(run) << run.error().message;
  const auto receipt = assemble_change_receipt(books(), calls, *plan, *run);
  ASSERT_TRUE(receipt) << receipt.error().message;

  ASSERT_EQ(receipt->guards.size(), 1U);
  const changes::Assertion& guard = receipt->guards[0];
  EXPECT_EQ(guard.method, "listEntries");
  const std::vector<std::string> entries = created_entry_ids(run->created);
  ASSERT_EQ(entries.size(), 1U);
  // The restore posts the old lines again under no id of their own, so the
  // guard reads the reversal alone, not the other entries of the book.
  EXPECT_EQ(guard.selection, entries);
  ASSERT_TRUE(guard.expected.is_array());
  ASSERT_EQ(guard.expected.size(), 1U);
  EXPECT_EQ(guard.expected[0]["id"], entries[0]);
  EXPECT_EQ(guard.expected[0]["reversesId"], spend);
  ASSERT_EQ(receipt->undo.size(), 1U);
  const auto* restore = std::get_if<changes::Undo::Restore>(&receipt->undo[0].entry);
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->step.method, "postEntry");
}

}  // namespace
}  // namespace tavoro::db
