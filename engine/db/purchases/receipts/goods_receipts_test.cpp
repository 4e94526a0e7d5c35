/*
 * Runs the receiving and undoing of goods through the named commands and checks both the replies
 * and the rows left in the book. A test gets an order through the fixture, builds a request with
 * receipt_input, then sends it by ok, refusal or run, depending on the outcome it expects. Receipt
 * lines are picked by index into the order's lines, so {{0, 4}} receives 4 of the first line. Row
 * queries and order_read then show what was stored and how the order's received quantities and
 * status moved.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/testing/order_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::OrderTest;

// A receipt is costed at the order line's net per unit, rounded, and posts
// the line's account against 2095 with no VAT.
TEST_F(OrderTest, AReceiptPostsAtTheOrderUnitCost) {
  struct Case {
    const char* name;
    double ordered;
    std::int64_t price;
    std::int64_t discount;
    double received;
    std::int64_t unit_cost;
    const char* lines;
    const char* memo;
  };
  // The first case nets 10 x 1,000 - 500 = 9,500, so a unit costs 950 and 4 of them post 3,800.
  // The second nets 3 x 400 - 200 = 1,000, and 1,000 / 3 rounds to 333. Three units then post 999,
  // not 1,000, because the rounded unit cost is what gets multiplied.
  const Case cases[] = {
      {"10 at 1,000 less 500, 4 received", 10, 1'000, 500, 4, 950,
       "5100 3800 Printer paper; 2095 -3800 -", "Goods received for PO-0001"},
      {"3 for a net of 1,000, all received", 3, 400, 200, 3, 333,
       "5100 999 Printer paper; 2095 -999 -", "Goods received for PO-0002"},
  };
  // Both orders are made in the same book, so the sequence of the cases decides the order numbers
  // in the expected memos. A case put in front would shift PO-0001 and PO-0002.
  for (const Case& c : cases) {
    const Json order = sent_order({line(c.ordered, c.price, c.discount)});
    const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, c.received}})});
    ASSERT_EQ(receipt["lines"].size(), 1u) << c.name;
    EXPECT_EQ(receipt["lines"][0]["unitCost"], c.unit_cost) << c.name;
    EXPECT_EQ(receipt["lines"][0]["billedQuantity"], 0) << c.name;
    EXPECT_EQ(receipt["reversalEntryId"], nullptr) << c.name;
    const std::string entry_id = receipt["entryId"].get<std::string>();
    EXPECT_EQ(entry_lines(entry_id), c.lines) << c.name;
    EXPECT_EQ(rows_text("SELECT memo || ' ' || source AS t FROM entries WHERE id=?", {entry_id}),
              std::string(c.memo) + " stock")
        << c.name;
  }
  // The account is looked up by its fixed id rather than its code, which pins the id as well as
  // the code, name and type.
  EXPECT_EQ(rows_text("SELECT code,name,type FROM accounts WHERE id=?",
                      {std::string("tavoro-purchases-received-not-billed")}),
            "2095 Goods received, not billed liability");
  EXPECT_EQ(rows_text("SELECT count(*) FROM entry_vat"), "0");
}

// Each refused request breaks one rule and is otherwise good, so its message shows which check
// answered. The accepted receipts come last because the row counts before them expect an empty
// table.
TEST_F(OrderTest, ReceivingChecksTheRequestAgainstTheOrder) {
  // A thousandth of the first line is worth 100: even 0.0006 has a price.
  const Json order = sent_order({line(10, 100'000), line(4, 100)});
  const Json other = sent_order({line(1, 100)});
  // A price of zero gives a unit cost of zero, which is refused even though the quantity is fine.
  const Json zero = sent_order({line(2, 0)});
  // Approved but not sent, the state just short of one that can receive goods.
  const Json approved = draft_order({line(1, 100)});
  ok("approvePurchaseOrder", {approved["id"]});
  const auto refused = [&](Json request) {
    return refusal("receivePurchaseOrder", {std::move(request)});
  };
  Json twice = receipt_input(order, {{0, 1}, {0, 2}});
  Json foreign = receipt_input(order, {{0, 1}});
  foreign["lines"][0]["poLineId"] = other["lines"][0]["id"];
  Json key_blank = receipt_input(order, {{0, 1}});
  key_blank["requestKey"] = "  ";
  Json key_long = receipt_input(order, {{0, 1}});
  // One byte over the limit of 256.
  key_long["requestKey"] = std::string(257, 'k');
  Json empty = receipt_input(order, {});
  EXPECT_EQ(refused(receipt_input(approved, {{0, 1}})),
            "Mark the approved order sent before receiving goods");
  EXPECT_EQ(refused(receipt_input(order, {{0, 1}}, "2024-01-31")),
            "The receipt cannot precede the order");
  EXPECT_EQ(refused(empty), "Receive between 1 and 400 lines at once");
  EXPECT_EQ(refused(twice), "Use a positive quantity once per order line");
  // 0.0004 rounds to 0.000 thousandths and so counts as no quantity, while 0.0006 further down
  // rounds to 0.001 and passes. A negative quantity meets the range check instead and gets a
  // different message.
  EXPECT_EQ(refused(receipt_input(order, {{0, 0.0004}})),
            "Use a positive quantity once per order line");
  EXPECT_EQ(refused(receipt_input(order, {{0, -1}})),
            "Enter a quantity from zero to 1,000,000,000");
  EXPECT_EQ(refused(foreign), "This line belongs to another order");
  // The second line orders 4, so receiving 5 needs a note; the same quantity goes through below
  // once the note is there.
  EXPECT_EQ(refused(receipt_input(order, {{1, 5}})), "Explain receiving more than ordered");
  EXPECT_EQ(refused(receipt_input(zero, {{0, 2}})), "Enter a receipt price above zero");
  EXPECT_EQ(refused(key_blank), "Enter a receipt request key");
  EXPECT_EQ(refused(key_long), core::kTextTooLong);
  // None of the refusals may leave a receipt or a journal entry behind.
  EXPECT_EQ(rows_text("SELECT count(*) FROM goods_receipts"), "0");
  EXPECT_EQ(rows_text("SELECT count(*) FROM entries WHERE memo LIKE 'Goods received%'"), "0");

  // On the order's own date; the smallest quantity kept as given.
  const Json tiny = ok("receivePurchaseOrder", {receipt_input(order, {{0, 0.0006}}, "2024-02-01")});
  EXPECT_EQ(tiny["lines"][0]["quantity"], 0.0006);
  Json over = receipt_input(order, {{1, 5}});
  over["note"] = "The supplier sent a spare";
  ok("receivePurchaseOrder", {over});
  // The second line is over-received, 5 of 4, but the first has only 0.0006 of 10. The surplus on
  // one line does not make up for the shortage on another, so the order stays partially received.
  const Json read = order_read(order);
  EXPECT_EQ(read["lines"][1]["receivedQuantity"], 5);
  EXPECT_EQ(read["status"], "partially_received");
}

// A replay is recognised by its key and then compared by content: equal content answers the stored
// receipt, and a changed quantity under the same key is refused.
TEST_F(OrderTest, ARequestKeyAnswersTheFirstReceipt) {
  const Json order = sent_order({line(10, 100)});
  Json request = receipt_input(order, {{0, 4}});
  request["requestKey"] = "delivery-17";
  const Json first = ok("receivePurchaseOrder", {request});
  // The same request, its keys in another order, answers the first receipt.
  Json again = Json::object();
  again["requestKey"] = "delivery-17";
  again["lines"] = request["lines"];
  again["date"] = request["date"];
  again["poId"] = request["poId"];
  EXPECT_EQ(ok("receivePurchaseOrder", {again}), first);
  request["lines"][0]["quantity"] = 5;
  EXPECT_EQ(refusal("receivePurchaseOrder", {request}),
            "This request key belongs to a different receipt");
  // Three requests were sent but one receipt exists, and the order counts 4 received, not 8 or 9.
  EXPECT_EQ(rows_text("SELECT count(*) FROM goods_receipts"), "1");
  EXPECT_EQ(order_read(order)["lines"][0]["receivedQuantity"], 4);
}

// The order itself may hold 401 lines; the limit applies to a single receipt. Dropping one line
// from the same request brings it to exactly 400, which is accepted.
TEST_F(OrderTest, AReceiptHoldsAtMost400Lines) {
  Json lines = Json::array();
  for (int i = 0; i < 401; ++i) lines.push_back(line(1, 10));
  const Json order = sent_order(lines);
  std::vector<std::pair<std::size_t, double>> all;
  for (std::size_t i = 0; i < 401; ++i) all.emplace_back(i, 1);
  EXPECT_EQ(refusal("receivePurchaseOrder", {receipt_input(order, all)}),
            "Receive between 1 and 400 lines at once");
  all.pop_back();
  EXPECT_EQ(ok("receivePurchaseOrder", {receipt_input(order, all)})["lines"].size(), 400u);
}

TEST_F(OrderTest, ALockedDateRefusesTheReceipt) {
  const Json order = sent_order({line(10, 100)});
  ok("setLockDate", {"2024-02-29"});
  // Sent with run, not refusal, because the error code is checked here rather than the message.
  const auto refused = run("receivePurchaseOrder", {receipt_input(order, {{0, 1}}, "2024-02-15")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(rows_text("SELECT count(*) FROM goods_receipts"), "0");
  // The lock covers 29 February itself, and the day after it is open again.
  EXPECT_EQ(ok("receivePurchaseOrder", {receipt_input(order, {{0, 1}}, "2024-03-01")})["date"],
            "2024-03-01");
}

// The receipt is dated 2024-02-05: an undo on the 4th is refused and one on the 5th is accepted.
// The steps build on each other, since the bill must be reversed before the undo can succeed.
TEST_F(OrderTest, UndoingAReceiptPostsItsReversalOnce) {
  const Json order = sent_order({line(10, 100)});
  const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 4}})});
  const Json id = receipt["id"];
  EXPECT_EQ(refusal("undoGoodsReceipt", {id, "2024-02-06", " "}), "Explain the receipt reversal");
  EXPECT_EQ(refusal("undoGoodsReceipt", {id, "2024-02-04", "Wrong order"}),
            "The reversal cannot precede the receipt");
  EXPECT_EQ(refusal("undoGoodsReceipt", {id, "2024-02-30", "Wrong order"}),
            "Enter a valid date in YYYY-MM-DD format");
  // A bill linked to the receipt line blocks the undo for as long as its entry stands.
  const std::string bill_entry = posted_bill({{receipt["lines"][0]["poLineId"].get<std::string>(),
                                               receipt["lines"][0]["id"].get<std::string>(), 1}});
  EXPECT_EQ(refusal("undoGoodsReceipt", {id, "2024-02-06", "Wrong order"}),
            "Void the linked bills before undoing this receipt");
  ASSERT_TRUE(reverse_entry(books(), bill_entry, std::nullopt));

  const Json undone = ok("undoGoodsReceipt", {id, "2024-02-05", "Wrong order"});
  const std::string reversal = undone["reversalEntryId"].get<std::string>();
  EXPECT_EQ(entry_lines(reversal), "5100 -400 Printer paper; 2095 400 -");
  EXPECT_EQ(rows_text("SELECT date || ' ' || memo AS t FROM entries WHERE id=?", {reversal}),
            "2024-02-05 Wrong order");
  // With its one receipt undone, the order falls back from partially received to sent.
  EXPECT_EQ(order_read(order)["status"], "sent");
  // A second undo with another date and reason changes nothing: it answers the first reversal, and
  // the entry has one reversal, not two.
  EXPECT_EQ(ok("undoGoodsReceipt", {id, "2024-02-07", "Again"}), undone);
  EXPECT_EQ(rows_text("SELECT count(*) FROM entries WHERE reverses_id=?",
                      {receipt["entryId"].get<std::string>()}),
            "1");
}

TEST_F(OrderTest, ReceiptsReadByIdAndByOrder) {
  const Json order = sent_order({line(10, 100)});
  EXPECT_EQ(ok("listGoodsReceipts", {order["id"]}), Json::array());
  // The later-dated receipt is recorded first, so the expected list can only come from sorting by
  // date, not from the sequence of entry.
  const Json later = ok("receivePurchaseOrder", {receipt_input(order, {{0, 1}}, "2024-02-09")});
  const Json earlier = ok("receivePurchaseOrder", {receipt_input(order, {{0, 2}}, "2024-02-03")});
  EXPECT_EQ(ok("listGoodsReceipts", {order["id"]}), Json::array({earlier, later}));
  EXPECT_EQ(ok("getGoodsReceipt", {later["id"]}), later);
  // An unknown order lists as empty, whereas an unknown receipt id is refused.
  EXPECT_EQ(ok("listGoodsReceipts", {"po-none"}), Json::array());
  EXPECT_EQ(refusal("getGoodsReceipt", {"gr-none"}), "Goods receipt not found");
  // Pins the sequence of the keys as well as their names; comparing whole objects would not show
  // clearly which key had moved.
  std::vector<std::string> keys;
  for (const auto& [key, value] : later.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "poId", "date", "lines", "entryId",
                                            "reversalEntryId", "note"}));
}

}  // namespace
}  // namespace tavoro::db
