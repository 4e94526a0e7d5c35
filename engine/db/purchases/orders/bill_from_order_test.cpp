/*
 * Exercises billing from an order through the named methods callers use, on a fixture order of
 * which part has been received. The tests cover how lines split between received goods and the
 * rest, how discount and VAT override are shared out, and which requests are refused. They also
 * check that drafts use up quantities, that the order is read under the write lock, and that
 * issuing and voiding the bill move the order's status and quantities.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/testing/statement_trace.hpp"
#include "db/purchases/testing/order_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::OrderTest;

// Each bill line as "<quantity> <discount> <receipt line or ->".
std::string bill_lines_text(const Json& bill) {
  // Receipt line ids are reduced to the word "receipt", so expected texts need not know generated
  // ids.
  std::string text;
  for (const Json& line : bill["input"]["lines"]) {
    if (!text.empty()) text += "; ";
    text += line["quantity"].dump() + " " + line["discount"].dump() + " " +
            (line["receiptLineId"].is_null() ? "-" : "receipt");
  }
  return text;
}

class BillFromOrderTest : public OrderTest {
 public:
  // An order of 10 at 500 less 1,000 with 6 received.
  void SetUp() override {
    // The base set-up comes first, as the calls below need the books it prepares.
    OrderTest::SetUp();
    order = sent_order({line(10, 500, 1'000)});
    receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 6}})});
  }

  // Without a receipt the request covers the whole order; with one it is limited to the fixture's
  // receipt.
  Json request(bool with_receipt = false) {
    Json request = {{"poId", order["id"]}, {"issueDate", "2024-02-10"}};
    if (with_receipt) request["receiptId"] = receipt["id"];
    return request;
  }

  Json order;
  Json receipt;
};

TEST_F(BillFromOrderTest, BillsTheReceivedGoodsAndTheRestOfTheOrder) {
  Json ask = request();
  ask["supplierNumber"] = "INV-88";
  const Json bill = ok("billFromPurchaseOrder", {ask});
  EXPECT_EQ(bill["status"], "draft");
  EXPECT_EQ(bill["input"]["contactId"], supplier_id);
  EXPECT_EQ(bill["input"]["supplierNumber"], "INV-88");
  // The discount of 1,000 splits by quantity: 6 of 10 takes 600 and the other 4 take 400.
  EXPECT_EQ(bill_lines_text(bill), "6 600 receipt; 4 400 -");
  const Json& first = bill["input"]["lines"][0];
  EXPECT_EQ(first["poLineId"], order["lines"][0]["id"]);
  EXPECT_EQ(first["receiptLineId"], receipt["lines"][0]["id"]);
  EXPECT_EQ(first["accountId"], account("5100"));
  // The draft counts as billed: nothing is left for a second one.
  EXPECT_EQ(refusal("billFromPurchaseOrder", {request()}),
            "There are no unbilled quantities on this order or receipt");
}

TEST_F(BillFromOrderTest, AClosedOrderBillsOnlyWhatWasReceived) {
  // Closing gives up the 4 that never arrived, while the 6 received can still be billed.
  ok("closePurchaseOrder", {order["id"], false, "Supplier ran out"});
  EXPECT_EQ(bill_lines_text(ok("billFromPurchaseOrder", {request()})), "6 600 receipt");
}

TEST_F(BillFromOrderTest, ADraftForTheReceiptLeavesTheRest) {
  EXPECT_EQ(bill_lines_text(ok("billFromPurchaseOrder", {request(true)})), "6 600 receipt");
  // The receipt line has nothing left after the first draft, so only the second pass adds a line:
  // 10 ordered less 6 billed.
  EXPECT_EQ(bill_lines_text(ok("billFromPurchaseOrder", {request()})), "4 400 -");
}

// What is left to bill is read with the write lock held, so two writers
// cannot both draft the same unbilled quantities.
TEST_F(BillFromOrderTest, TheOrderIsReadUnderTheWriteLock) {
  // The trace has to exist before the call whose statements it records.
  const test_support::StatementTrace trace(db());
  ok("billFromPurchaseOrder", {request()});
  // The text matches the query in get_purchase_order, so rewording that SQL means changing it here
  // too.
  EXPECT_TRUE(trace.read_under_write_lock("SELECT * FROM purchase_orders WHERE id=?"));
  EXPECT_TRUE(trace.read_under_write_lock("FROM goods_receipts"));
}

// The VAT override is the order line's, shared out as its discount is.
TEST_F(BillFromOrderTest, TheVatOverrideIsSharedOutLikeTheDiscount) {
  Json overridden = line(10, 500);
  overridden["vatOverride"] = 790;
  overridden["overrideNote"] = "Supplier rounds per carton";
  const Json other = sent_order({overridden});
  ok("receivePurchaseOrder", {receipt_input(other, {{0, 6}})});
  const Json bill =
      ok("billFromPurchaseOrder", {{{"poId", other["id"]}, {"issueDate", "2024-02-10"}}});
  const Json& lines = bill["input"]["lines"];
  ASSERT_EQ(lines.size(), 2u);
  // 790 * 6 / 10 = 474 and 790 * 4 / 10 = 316, which together give back 790.
  EXPECT_EQ(lines[0]["vatOverride"], 474);
  EXPECT_EQ(lines[1]["vatOverride"], 316);
  EXPECT_EQ(bill["total"], 5'000 + 790);
}

TEST_F(BillFromOrderTest, RefusesOrdersNotSentAndOtherOrdersReceipts) {
  const Json draft = draft_order({line(1, 100)});
  EXPECT_EQ(
      refusal("billFromPurchaseOrder", {{{"poId", draft["id"]}, {"issueDate", "2024-02-10"}}}),
      "Mark the order sent before creating its bill");
  // The request still names the fixture's receipt but now asks for a different order.
  const Json other = sent_order({line(1, 100)});
  Json ask = request(true);
  ask["poId"] = other["id"];
  EXPECT_EQ(refusal("billFromPurchaseOrder", {ask}), "This receipt belongs to another order");
  ask["receiptId"] = "gr-none";
  EXPECT_EQ(refusal("billFromPurchaseOrder", {ask}), "Goods receipt not found");
  // With its receipt undone, a request for that receipt alone has nothing to bill; the undelivered
  // rest is not considered when a receipt is named.
  ok("undoGoodsReceipt", {receipt["id"], "2024-02-06", "Wrong delivery"});
  EXPECT_EQ(refusal("billFromPurchaseOrder", {request(true)}),
            "There are no unbilled quantities on this order or receipt");
}

// The drafted bill, issued, bills the whole order (what it names without a
// receipt counts as delivered); voiding it takes the order back to what the
// receipt alone received.
TEST_F(BillFromOrderTest, IssuingTheBillBillsTheOrderAndAVoidTakesItBack) {
  const Json bill = ok("billFromPurchaseOrder", {request()});
  // A draft leaves the order's status alone, because the status counts posted bills only.
  EXPECT_EQ(order_read(order)["status"], "partially_received");
  ok("issueBill", {bill["id"], {{"overrideNote", "The rest arrives with the bill"}}});
  const Json billed = order_read(order);
  EXPECT_EQ(billed["status"], "billed");
  // 6 from the receipt plus the 4 on the bill line that names no receipt.
  EXPECT_EQ(billed["lines"][0]["receivedQuantity"], 10);
  EXPECT_EQ(billed["lines"][0]["billedQuantity"], 10);
  EXPECT_EQ(refusal("closePurchaseOrder", {order["id"], true, "Not needed"}),
            "This order is already billed. Void its bills before cancelling it");
  ok("voidBill", {bill["id"], "2024-02-11", "Wrong supplier invoice"});
  const Json voided = order_read(order);
  EXPECT_EQ(voided["status"], "partially_received");
  // The void ends the bill's live entry, so its 4 drop out of the received sum and all 10 out of
  // the billed one.
  EXPECT_EQ(voided["lines"][0]["receivedQuantity"], 6);
  EXPECT_EQ(voided["lines"][0]["billedQuantity"], 0);
}

}  // namespace
}  // namespace tavoro::db
