// Bills that pay for goods already received against an order: what the
// receipt's cost covers clears account 2095, and the rest goes to the line's
// account.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/order_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Each test walks the same path: an order is sent, its goods are received, a bill is drafted on
// both and then issued. What the issue step posted or claimed is then read straight from the
// tables.
class BillReceiptPostingTest : public test_support::OrderTest {
 public:
  // A bill line for `quantity` at `unit_price` on the order's first line and
  // the receipt's first line.
  Json received_line(const Json& order, const Json& receipt, double quantity,
                     std::int64_t unit_price) {
    Json bill_line = line(quantity, unit_price);
    // Both links take index 0, so the helper serves orders and receipts with a single line. It
    // does not check that the two belong together, which lets a caller build a mismatched pair.
    bill_line["poLineId"] = order["lines"][0]["id"];
    bill_line["receiptLineId"] = receipt["lines"][0]["id"];
    return bill_line;
  }

  // The bill drafted and issued with an override note, so that the order
  // matching's warnings never stand in the way of the posting under test.
  Json issued_bill(Json lines) {
    const Json input = {{"contactId", supplier_id}, {"issueDate", "2024-02-06"}, {"lines", lines}};
    const Json draft = ok("createBill", {input});
    return ok("issueBill", {draft["id"], {{"overrideNote", "Agreed with the supplier"}}});
  }

  // Gives the entry's lines in posting order as account code, signed amount and memo. Debits are
  // positive and credits negative, so a case's amounts sum to zero, and a line without a memo
  // shows a dash, as the one on 2000 does.
  std::string posted_lines(const Json& bill) {
    return rows_text(
        "SELECT a.code AS a,l.amount AS b,l.memo AS c FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {bill["entryId"].get<std::string>()}, "-");
  }
};

TEST_F(BillReceiptPostingTest, ReceivedGoodsClearTwoThousandNinetyFiveAtTheReceiptCost) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::int64_t>> earlier;  // quantity and price already billed
    std::vector<std::pair<double, std::int64_t>> lines;    // quantity and price of this bill
    const char* posted;
  };
  // The receipt is worth 10 x 500 = 5,000 in every case, and VAT is 16% of the billed net. Billing
  // 10 x 520 = 5,200 clears 5,000, leaves 200 for 5100 and adds 832 VAT, 6,032 in all. Two lines
  // of 3,000 share the 5,000: the first clears 3,000, the second the remaining 2,000, and 1,000
  // goes to 5100. When an earlier bill has cleared everything, no 2095 line is posted and the full
  // 5,000 goes to 5100.
  const std::vector<Case> cases = {
      {"billed above the receipt's price",
       {},
       {{10, 520}},
       "2095 5000 Goods received, now billed; 5100 200 Printer paper; "
       "1400 832 VAT Standard-rated; 2000 -6032 -"},
      {"two lines on one receipt line: the second takes what the first left",
       {},
       {{6, 500}, {6, 500}},
       "2095 3000 Goods received, now billed; 2095 2000 Goods received, now billed; "
       "5100 1000 Printer paper; 1400 480 VAT Standard-rated; 1400 480 VAT Standard-rated; "
       "2000 -6960 -"},
      {"the receipt billed in full by another bill",
       {{10, 500}},
       {{10, 500}},
       "5100 5000 Printer paper; 1400 800 VAT Standard-rated; 2000 -5800 -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new order and receipt for each case keep one case's clearing from using up the next one's
    // receipt, as they all share one book.
    const Json order = sent_order({line(10, 500)});
    const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 10}})});
    // The earlier bill must be issued first, since it has to take its share of the receipt before
    // the bill under test. It is skipped when empty because a bill needs at least one line.
    if (!c.earlier.empty()) {
      Json earlier = Json::array();
      for (const auto& [quantity, price] : c.earlier) {
        earlier.push_back(received_line(order, receipt, quantity, price));
      }
      issued_bill(earlier);
    }
    Json lines = Json::array();
    for (const auto& [quantity, price] : c.lines) {
      lines.push_back(received_line(order, receipt, quantity, price));
    }
    EXPECT_EQ(posted_lines(issued_bill(lines)), c.posted);
  }
}

TEST_F(BillReceiptPostingTest, APriceAboveTheOrderIsIssuedOnlyWithANote) {
  const Json order = sent_order({line(10, 500)});
  const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 10}})});
  const Json input = {{"contactId", supplier_id},
                      {"issueDate", "2024-02-06"},
                      {"lines", {received_line(order, receipt, 10, 520)}}};
  const Json draft = ok("createBill", {input});
  // Missing options and a note of nothing but white space are both treated as no note at all.
  for (const Json& options : {Json(nullptr), Json{{"overrideNote", " \t "}}}) {
    const auto refused = run("issueBill", {draft["id"], options});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "PURCHASE_CONFIRMATION_REQUIRED");
    EXPECT_EQ(refused.error().message,
              "Review the purchase differences and give an override note to continue.");
  }
  // The refusals posted nothing and left the draft usable, so the same draft can be issued next.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE entry_id IS NOT NULL"), 0);
  const Json bill = ok("issueBill", {draft["id"], {{"overrideNote", "Price rose"}}});
  EXPECT_EQ(bill["status"], "open");
  EXPECT_EQ(bill["overrideNote"], "Price rose");
  // A bill line naming a receipt line of another order is a broken link.
  const Json other = sent_order({line(2, 500)});
  // Price and quantity fit the other order, leaving the link as the only thing wrong.
  Json foreign = received_line(order, receipt, 1, 500);
  foreign["poLineId"] = other["lines"][0]["id"];
  const Json broken =
      ok("createBill",
         {{{"contactId", supplier_id}, {"issueDate", "2024-02-06"}, {"lines", {foreign}}}});
  // Drafting accepted the line; the link is checked on issue. Unlike a price difference, a broken
  // link is not overcome by a note.
  EXPECT_EQ(refusal("issueBill", {broken["id"], {{"overrideNote", "Anyway"}}}),
            "Choose a live receipt for this order line");
}

TEST_F(BillReceiptPostingTest, ABillOnAnOrderLineClaimsTheOrderAndTheReceipt) {
  const Json order = sent_order({line(10, 500)});
  const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 10}})});
  const Json bill = issued_bill({received_line(order, receipt, 10, 500)});
  // The inner query sorts the documents, so their prefixes put them in the order bill, po,
  // receipt. Only claims of the issue action are read.
  const std::string docs = rows_text(
      "SELECT group_concat(d.doc,' ') FROM (SELECT c.doc FROM claim_docs c "
      "JOIN doc_claims s ON s.id=c.claim_id WHERE s.action='issue' ORDER BY c.doc) d");
  EXPECT_EQ(docs, "bill:" + bill["id"].get<std::string>() +
                      " po:" + order["id"].get<std::string>() +
                      " receipt:" + receipt["id"].get<std::string>());
}

}  // namespace
}  // namespace tavoro::db
