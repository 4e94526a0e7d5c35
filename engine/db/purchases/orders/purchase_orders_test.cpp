/*
 * Runs the purchase order commands by their method names against a real book and checks replies,
 * refusals and stored rows. The fixture's helpers build the orders, receipts and bills: ok gives a
 * call's reply, and refusal gives its message, or "ok" when the call succeeds. Some tests write
 * SQL directly, either to put an order in a status or to show that the schema refuses the change.
 * The status tests rely on received and billed quantities being derived on each read, so they
 * never expect the stored status to follow.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/testing/order_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::OrderTest;

// Follows one draft from the reply down to its rows, starting from an empty list so that the
// numbers begin at PO-0001.
TEST_F(OrderTest, CreateStoresADraftWithLinesByPosition) {
  EXPECT_EQ(ok("listPurchaseOrders", {}), Json::array());
  // The first line is 2 at 500 less a discount of 100, so 900; the second is 1 at 1,000. That
  // makes a subtotal of 1,900, tax at 16% of 304 and a total of 2,204.
  const Json order = draft_order({line(2, 500, 100), line(1, 1'000)});
  const std::string id = order["id"].get<std::string>();
  EXPECT_EQ(order["number"], "PO-0001");
  EXPECT_EQ(order["status"], "draft");
  EXPECT_EQ(order["subtotal"], 1'900);
  EXPECT_EQ(order["tax"], 304);
  EXPECT_EQ(order["total"], 2'204);
  EXPECT_EQ(order["note"], nullptr);
  ASSERT_EQ(order["lines"].size(), 2u);
  // The second line's id ends in 1 because positions count from 0.
  EXPECT_EQ(order["lines"][1]["id"], "po-line|" + id + "|1");
  EXPECT_EQ(order["lines"][0]["discount"], 100);
  EXPECT_EQ(order["lines"][0]["receivedQuantity"], 0);
  EXPECT_EQ(order["lines"][0]["billedQuantity"], 0);
  // The comparison covers order as well as presence: all six keys come out in this sequence, even
  // those the input left unset.
  std::vector<std::string> keys;
  for (const auto& [key, value] : order["input"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"contactId", "date", "expectedDate", "lines", "notes",
                                            "dims"}));
  // The discount does not show here, because the line rows keep only quantity, price and dims.
  // Quantities read as 2.0 and 1.0 since the column is REAL.
  EXPECT_EQ(
      rows_text("SELECT line_no,CAST(quantity AS TEXT) AS q,unit_price FROM purchase_order_lines "
                "WHERE po_id=? ORDER BY line_no",
                {id}),
      "0 2.0 500; 1 1.0 1000");
  // Numbers are given when a draft is stored, not when it is approved or sent.
  EXPECT_EQ(draft_order({line(1, 10)})["number"], "PO-0002");
}

// Every case starts from the same valid input and spoils one thing in it, so the message can only
// come from that change.
TEST_F(OrderTest, CreateRefusesWhatAnOrderCannotHold) {
  const std::string other_account = account("1020");
  // The change is a plain function pointer, which a lambda can become only if it captures nothing.
  // That is why the other account's id is passed in as an argument.
  struct Case {
    const char* name;
    Json (*change)(Json input, const std::string& other);
    const char* message;
  };
  const Case cases[] = {
      {"a line naming an order line",
       [](Json input, const std::string&) {
         input["lines"][0]["poLineId"] = "po-line|x|0";
         return input;
       },
       "Order lines cannot refer to another order or receipt"},
      {"a line naming a receipt line",
       [](Json input, const std::string&) {
         input["lines"][0]["receiptLineId"] = "gr-1";
         return input;
       },
       "Order lines cannot refer to another order or receipt"},
      {"no lines",
       [](Json input, const std::string&) {
         input["lines"] = Json::array();
         return input;
       },
       "Enter between 1 and 1,000 purchase lines"},
      {"an unknown supplier",
       [](Json input, const std::string&) {
         input["contactId"] = "nobody";
         return input;
       },
       "Contact not found"},
      {"a bank account line",
       [](Json input, const std::string& other) {
         input["lines"][0]["accountId"] = other;
         return input;
       },
       "Choose an expense, stock or asset account"},
      {"an unknown key",
       [](Json input, const std::string&) {
         input["currency"] = "KES";
         return input;
       },
       core::kCheckFields.data()},
      {"a stock item",
       [](Json input, const std::string&) {
         input["lines"][0]["itemId"] = "item-1";
         return input;
       },
       "Stock item not found"},
  };
  for (const Case& c : cases) {
    const Json input = c.change(order_input({line(1, 500)}), other_account);
    EXPECT_EQ(refusal("createPurchaseOrder", {input}), c.message) << c.name;
  }
  // None of the refused inputs left an order behind.
  EXPECT_EQ(rows_text("SELECT count(*) FROM purchase_orders"), "0");
}

// A line's id comes from its position, so editing a draft must rewrite rows in place and not
// replace them under new ids.
TEST_F(OrderTest, UpdatingADraftKeepsTheIdsOfLinesThatStay) {
  const Json order = draft_order({line(1, 100), line(2, 200), line(3, 300)});
  const std::string id = order["id"].get<std::string>();
  // The first line stays as it was, the second changes quantity and price, and the third is
  // dropped, so one update covers an unchanged, a rewritten and a deleted row.
  Json input = order_input({line(1, 100), line(5, 250)}, "2024-02-03");
  input["notes"] = "Deliver to the back door";
  const Json updated = ok("updatePurchaseOrder", {id, input});
  EXPECT_EQ(updated["number"], order["number"]);
  EXPECT_EQ(updated["input"]["date"], "2024-02-03");
  EXPECT_EQ(updated["input"]["notes"], "Deliver to the back door");
  // The lines come to 100 and 5 times 250, so 1,350; tax of 216 makes 1,566.
  EXPECT_EQ(updated["total"], 1'566);
  // Positions 0 and 1 keep their ids, and the row at position 2 is gone.
  EXPECT_EQ(rows_text("SELECT id,CAST(quantity AS TEXT) AS q,unit_price FROM purchase_order_lines "
                      "WHERE po_id=? "
                      "ORDER BY line_no",
                      {id}),
            "po-line|" + id + "|0 1.0 100; po-line|" + id + "|1 5.0 250");
}

// The schema keeps what the commands promise even against a direct write: an
// order past draft, its lines and every receipt stay as they are.
TEST_F(OrderTest, TheBookRefusesChangesBehindTheCommands) {
  const Json order = sent_order({line(1, 100)});
  const std::string id = order["id"].get<std::string>();
  // The receipt is needed so that the statements below have a receipt and a receipt line to aim at
  // as well as the order.
  const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 1}})});
  const std::string receipt_id = receipt["id"].get<std::string>();
  const std::string line_id = receipt["lines"][0]["id"].get<std::string>();
  // Each statement takes one id as its only parameter, and the id must match a real row: a
  // statement that touches no row would succeed and prove nothing.
  const std::pair<const char*, std::string> statements[] = {
      {"UPDATE purchase_orders SET date='2024-03-01' WHERE id=?", id},
      {"DELETE FROM purchase_orders WHERE id=?", id},
      {"UPDATE purchase_order_lines SET quantity=2 WHERE po_id=?", id},
      {"DELETE FROM purchase_order_lines WHERE po_id=?", id},
      {"UPDATE goods_receipts SET note='x' WHERE id=?", receipt_id},
      {"DELETE FROM goods_receipts WHERE id=?", receipt_id},
      {"UPDATE goods_receipt_lines SET quantity=2 WHERE id=?", line_id},
      {"DELETE FROM goods_receipt_lines WHERE id=?", line_id},
  };
  for (const auto& [sql, key] : statements) {
    const auto changed = sql_execute(db(), sql, {key});
    // Has to stop the test on failure, because reading error() from a result that succeeded is not
    // valid.
    ASSERT_FALSE(changed) << sql;
    EXPECT_EQ(changed.error().code, "RECORD_KEPT") << sql;
  }
  // Of the receipt's columns, reversal_entry_id stays writable, where the change of note above was
  // refused. The receipt has not been undone, so the value is NULL before and after.
  EXPECT_TRUE(sql_execute(db(), "UPDATE goods_receipts SET reversal_entry_id=NULL WHERE id=?",
                          {receipt_id}));
}

// What each command does to an order in each status: the table of the order
// commands, one fresh order per cell.
TEST_F(OrderTest, EachCommandAllowsOnlyItsStatuses) {
  // The numeric value of an action appears in the failure label, so "draft / 2" means Send on a
  // draft.
  enum class Action { Update, Approve, Send, CloseShort, Cancel };
  constexpr std::string_view kNotDraft = "This purchase order is not a draft";
  constexpr std::string_view kEdit = "Only draft purchase orders can be edited";
  constexpr std::string_view kApproveFirst = "Approve this purchase order before marking it sent";
  constexpr std::string_view kSendFirst = "Send the order before closing it short, or cancel it";
  constexpr std::string_view kClosed = "This order is already closed";
  constexpr std::string_view kBilled =
      "This order is already billed. Void its bills before cancelling it";
  constexpr std::string_view kUnbilled =
      "Undo or bill the received goods before cancelling this order";
  struct Case {
    std::string_view status;
    Action action;
    std::string_view outcome;  // the status after, or the refusal
  };
  // The status text also steers the setup below, which looks at how it begins and ends. The words
  // after the comma say how much of the receipt is billed and are not part of the status.
  const Case cases[] = {
      {"draft", Action::Update, "draft"},
      {"draft", Action::Approve, "approved"},
      {"draft", Action::Send, kApproveFirst},
      {"draft", Action::CloseShort, kSendFirst},
      {"draft", Action::Cancel, "cancelled"},
      {"pending_approval", Action::Update, kEdit},
      {"pending_approval", Action::Approve, kNotDraft},
      {"pending_approval", Action::Send, kApproveFirst},
      {"pending_approval", Action::CloseShort, kSendFirst},
      {"pending_approval", Action::Cancel, "cancelled"},
      {"approved", Action::Update, kEdit},
      {"approved", Action::Approve, "approved"},
      {"approved", Action::Send, "sent"},
      {"approved", Action::CloseShort, kSendFirst},
      {"approved", Action::Cancel, "cancelled"},
      {"sent", Action::Update, kEdit},
      {"sent", Action::Approve, kNotDraft},
      {"sent", Action::Send, "sent"},
      {"sent", Action::CloseShort, "closed"},
      {"sent", Action::Cancel, "cancelled"},
      {"partially_received", Action::Approve, kNotDraft},
      {"partially_received", Action::Send, kApproveFirst},
      {"partially_received", Action::CloseShort, "closed"},
      {"partially_received", Action::Cancel, kUnbilled},
      {"partially_received, billed in part", Action::Cancel, kUnbilled},
      {"partially_received, billed in full", Action::Cancel, "cancelled"},
      {"received", Action::Update, kEdit},
      {"received", Action::CloseShort, "closed"},
      {"billed", Action::Update, kEdit},
      {"billed", Action::CloseShort, kBilled},
      {"billed", Action::Cancel, kBilled},
      {"closed", Action::Approve, kNotDraft},
      {"closed", Action::CloseShort, kClosed},
      {"closed", Action::Cancel, kClosed},
      {"cancelled", Action::Send, kApproveFirst},
      {"cancelled", Action::Cancel, kClosed},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.status) + " / " + std::to_string(int(c.action));
    // Every case but draft and pending_approval starts from a sent order, including approved,
    // closed and cancelled, which are then moved by direct writes.
    const bool goes_out = c.status != "draft" && c.status != "pending_approval";
    const Json order = goes_out ? sent_order({line(10, 100)}) : draft_order({line(10, 100)});
    const std::string id = order["id"].get<std::string>();
    const std::string po_line = order["lines"][0]["id"].get<std::string>();
    // Writes the status past the commands and their checks. A failed ASSERT_TRUE leaves only this
    // lambda, so the case would carry on and fail at its outcome.
    const auto set_status = [&](std::string_view status) {
      ASSERT_TRUE(sql_execute(db(), "UPDATE purchase_orders SET status=? WHERE id=?",
                              {std::string(status), id}));
    };
    // Closed and cancelled are reached in two writes, through approved. No note is stored on the
    // way, unlike a real closing.
    if (c.status == "pending_approval" || c.status == "approved" || c.status == "closed" ||
        c.status == "cancelled") {
      set_status(c.status == "pending_approval" ? "pending_approval" : "approved");
      if (c.status == "closed" || c.status == "cancelled") set_status(c.status);
    }
    if (c.status.starts_with("partially_received") || c.status.starts_with("received")) {
      // The order is for 10, so receiving 10 gives received and 4 gives partially_received. The
      // test for "received" does not match the partial cases, because it looks only at the start
      // of the text.
      const double quantity = c.status.starts_with("received") ? 10 : 4;
      const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, quantity}})});
      const std::string receipt_line = receipt["lines"][0]["id"].get<std::string>();
      // Billing 3 of the 4 received leaves 1 unbilled, which blocks cancelling. Billing all 4
      // clears the goods, yet the order still reads as partially_received, because 4 is short of
      // the 10 ordered.
      if (c.status.ends_with("billed in part")) posted_bill({{po_line, receipt_line, 3}});
      if (c.status.ends_with("billed in full")) posted_bill({{po_line, receipt_line, 4}});
    }
    // The bill names no receipt line, so its 10 count as received and billed at once, and the
    // order becomes billed without a goods receipt.
    if (c.status == "billed") posted_bill({{po_line, std::nullopt, 10}});
    std::string outcome;
    switch (c.action) {
      case Action::Update:
        // Sends the same line the order already has: the refusal depends on the status and not on
        // what would change.
        outcome = refusal("updatePurchaseOrder", {id, order_input({line(10, 100)})});
        break;
      case Action::Approve:
        outcome = refusal("approvePurchaseOrder", {id});
        break;
      case Action::Send:
        outcome = refusal("sendPurchaseOrder", {id});
        break;
      case Action::CloseShort:
        outcome = refusal("closePurchaseOrder", {id, false, "Supplier ran out"});
        break;
      case Action::Cancel:
        outcome = refusal("closePurchaseOrder", {id, true, "Not needed"});
        break;
    }
    // A call that went through is judged by the status the order reads afterwards, so a command
    // that succeeds but changes the status wrongly still fails its case.
    if (outcome == "ok") outcome = order_read(order)["status"].get<std::string>();
    EXPECT_EQ(outcome, c.outcome) << label;
  }
}

TEST_F(OrderTest, ClosingKeepsTheReasonAndChecksIt) {
  const Json order = sent_order({line(10, 100)});
  const std::string id = order["id"].get<std::string>();
  // Spaces alone count as no reason.
  EXPECT_EQ(refusal("closePurchaseOrder", {id, true, "   "}),
            "Explain why the order is being closed");
  // Shows the order of the checks: with both an unknown order and an empty reason, the reason is
  // reported.
  EXPECT_EQ(refusal("closePurchaseOrder", {"no-such-order", true, ""}),
            "Explain why the order is being closed");
  EXPECT_EQ(refusal("closePurchaseOrder", {id, true, std::string(4'097, 'x')}), core::kTextTooLong);
  EXPECT_EQ(refusal("closePurchaseOrder", {id, "yes", "Not needed"}), core::kCheckFields);
  // Exactly 4,096 bytes is still accepted, one less than the refused text above. It also shows
  // that the refusals before it left the order sent and open to closing.
  const Json closed = ok("closePurchaseOrder", {id, false, std::string(4'096, 'x')});
  EXPECT_EQ(closed["status"], "closed");
  EXPECT_EQ(closed["note"], std::string(4'096, 'x'));
}

// Once sent, the status follows live receipts and live bills, and falls back
// when a bill's entry or a receipt is reversed; the stored status stays sent.
TEST_F(OrderTest, TheStatusFollowsLiveReceiptsAndBills) {
  const Json order = sent_order({line(10, 100), line(5, 100)});
  const std::string first = order["lines"][0]["id"].get<std::string>();
  const std::string second = order["lines"][1]["id"].get<std::string>();
  // The global search derives the same status from the tables.
  const auto status = [&] {
    // The search works out the status by its own route, so every check made through this helper
    // also proves that it agrees with the order's own reading.
    const Json hits = ok("searchAll", {order["number"]})["purchaseOrders"];
    const std::string read = order_read(order)["status"].get<std::string>();
    EXPECT_EQ(hits.size(), 1u);
    // Falls back to an empty text unless there is exactly one hit, so that hits[0] is never read
    // from an empty list.
    EXPECT_EQ(hits.size() == 1 ? hits[0]["status"].get<std::string>() : "", read);
    return read;
  };
  EXPECT_EQ(status(), "sent");
  // The second line receives 4.9999995 of 5. Adding the tolerance of 0.000001 gives 5.0000005,
  // which reaches 5, so the order counts as fully received.
  const Json receipt =
      ok("receivePurchaseOrder", {receipt_input(order, {{0, 10}, {1, 4.9999995}})});
  EXPECT_EQ(status(), "received");
  // One line billed in full is not enough: the order stays received until the second line is
  // billed too.
  const std::string first_bill =
      posted_bill({{first, receipt["lines"][0]["id"].get<std::string>(), 10}});
  EXPECT_EQ(status(), "received");
  // Bills 5 against a receipt line of 4.9999995, and both lines now reach their ordered quantity.
  const std::string second_bill =
      posted_bill({{second, receipt["lines"][1]["id"].get<std::string>(), 5}});
  const Json billed = order_read(order);
  EXPECT_EQ(billed["status"], "billed");
  EXPECT_EQ(billed["lines"][1]["billedQuantity"], 5);
  // Reverses the bill's journal entry directly. The quantities count only bills with a live entry,
  // so the order falls back without its own row being touched.
  ASSERT_TRUE(reverse_entry(books(), second_bill, std::nullopt));
  EXPECT_EQ(status(), "received");
  ASSERT_TRUE(reverse_entry(books(), first_bill, std::nullopt));
  // With both bills reversed and the receipt undone, nothing live is left, and the order reads as
  // sent again.
  ok("undoGoodsReceipt", {receipt["id"], "2024-02-06", "Wrong delivery"});
  EXPECT_EQ(status(), "sent");
  // A bill naming the order line but no receipt line counts as delivered too.
  posted_bill({{second, std::nullopt, 2}});
  // The bill for 2 of the second line's 5 shows in both quantities. Neither line is complete,
  // which makes the order partially received.
  const Json read = order_read(order);
  EXPECT_EQ(read["status"], "partially_received");
  EXPECT_EQ(read["lines"][1]["receivedQuantity"], 2);
  EXPECT_EQ(read["lines"][1]["billedQuantity"], 2);
  // Through all these moves the order's row has kept the status that sending gave it.
  EXPECT_EQ(rows_text("SELECT status FROM purchase_orders"), "sent");
}

TEST_F(OrderTest, TheDocumentDataCarriesCompanySupplierAndOrder) {
  const Json order = draft_order({line(1, 100)});
  const Json pdf = ok("purchaseOrderPdf", {order["id"]});
  EXPECT_EQ(pdf["company"]["name"], "Duka");
  EXPECT_EQ(pdf["supplier"]["name"], "Mkulima Supplies");
  // The document carries the very reply that creating the order gave, so the two cannot differ in
  // any field.
  EXPECT_EQ(pdf["order"], order);
  EXPECT_EQ(refusal("getPurchaseOrder", {"po-none"}), "Purchase order not found");
}

}  // namespace
}  // namespace tavoro::db
