// Matching bills against orders and receipts through the engine entry. Orders
// and bills are made by their methods; receipts and the posting of bills are
// written straight into their tables, as only the rows the match reads matter
// here (their own methods are tested where they live).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/purchases/testing/order_fixture.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds orders, receipts and bills with small helpers that return ids, then compares the answer
// of billMatchWarnings as text. Each test gets a fresh fixture object, so the receipt counter
// starts again at 0.
class BillAgainstOrderTest : public test_support::PurchaseTest {
 public:
  void SetUp() override {
    PurchaseTest::SetUp();
    set_module("purchases", true);
    set_module("purchase_orders", true);
    supplier = contact("Simba Hardware");
    materials = account("6200");
  }

  // Spreads the array into the method's argument list. EXPECT is used because a fatal ASSERT
  // cannot stand in a function that returns a value; after a failure the caller goes on with a
  // null Json.
  Json reply(std::string_view method, const Json& args) {
    const std::vector<Json> list(args.begin(), args.end());
    const auto answer = dispatch(books(), method, list);
    EXPECT_TRUE(answer) << method << ": " << answer.error().message;
    return answer ? *answer : Json();
  }

  // One zero-rated line, so that unit prices are plain: `discount` off the whole line.
  Json cement(double quantity, std::int64_t unit_price, std::int64_t discount = 0) const {
    return {{"accountId", materials},  {"description", "Cement"}, {"quantity", quantity},
            {"unitPrice", unit_price}, {"discount", discount},    {"taxClass", "zero_rated"},
            {"taxRateBps", 0}};
  }

  // The ids of the new order's lines.
  std::vector<std::string> order(std::vector<Json> lines, std::string_view contact_id = "") {
    // An empty contact id stands for the fixture's own supplier; tests of a supplier mismatch pass
    // another one.
    const Json input = {{"contactId", contact_id.empty() ? supplier : std::string(contact_id)},
                        {"date", "2024-02-01"},
                        {"lines", lines}};
    const Json made = reply("createPurchaseOrder", Json::array({input}));
    std::vector<std::string> ids;
    // The ids are collected in the order of the answer's lines, so tests can take order_lines[0]
    // as the first line they passed.
    for (const Json& made_line : made["lines"]) ids.push_back(made_line["id"]);
    return ids;
  }

  // A receipt of one order line on that day; the id of its line.
  std::string receipt(std::string_view order_line, double quantity,
                      std::string_view date = "2024-02-05") {
    // The counter gives ids such as gr-1, with the line gr-1-l, so several receipts in one test do
    // not collide.
    const std::string id = "gr-" + std::to_string(++receipts);
    // The receipt's header needs the order's id, which is looked up from the order line, so
    // callers pass only the line.
    const auto order_id = query_scalar(db(), "SELECT po_id FROM purchase_order_lines WHERE id=?",
                                       {std::string(order_line)});
    exec("INSERT INTO goods_receipts(id,po_id,date,input_json) VALUES('" + id + "','" +
         std::get<std::string>(*order_id) + "','" + std::string(date) + "','{}')");
    exec("INSERT INTO goods_receipt_lines(id,receipt_id,po_line_id,quantity,unit_cost) VALUES('" +
         id + "-l','" + id + "','" + std::string(order_line) + "'," + std::to_string(quantity) +
         ",0)");
    return id + "-l";
  }

  // A receipt taken out by a reversal entry.
  void reverse_receipt(std::string_view receipt_line) {
    // A real entry is posted first, so that reversal_entry_id names an existing one. The receipt
    // is then found through its line, the only id the tests hold.
    const std::string entry = journal_entry("2024-02-06");
    exec("UPDATE goods_receipts SET reversal_entry_id='" + entry +
         "' WHERE id=(SELECT receipt_id FROM goods_receipt_lines WHERE id='" +
         std::string(receipt_line) + "')");
  }

  std::string journal_entry(std::string_view date) {
    // The two amounts, 100 and -100, add up to zero, as a balanced entry must.
    const Json draft = {{"date", date},
                        {"memo", "Cement"},
                        {"source", "manual"},
                        {"lines",
                         {{{"accountId", materials}, {"amount", 100}},
                          {{"accountId", account("1000")}, {"amount", -100}}}}};
    return reply("postEntry", Json::array({draft, nullptr}))["id"];
  }

  // A draft bill of these lines (each line may name an order or receipt line).
  std::string bill(std::vector<Json> lines, std::string_view date = "2024-02-10",
                   std::string_view contact_id = "") {
    const Json input = {{"contactId", contact_id.empty() ? supplier : std::string(contact_id)},
                        {"issueDate", date},
                        {"lines", lines}};
    return reply("createBill", Json::array({input}))["id"];
  }

  // The line is taken by value, so linking it leaves the caller's copy unlinked. Without a receipt
  // the key is left out altogether, not sent as an empty string.
  static Json on(Json bill_line, std::string_view order_line, std::string_view receipt_line = "") {
    bill_line["poLineId"] = order_line;
    if (!receipt_line.empty()) bill_line["receiptLineId"] = receipt_line;
    return bill_line;
  }

  // Posts the bill as issue would leave it: an entry of its own, live until
  // reversed. The entry's amounts do not matter to the match.
  std::string post(std::string_view bill_id) {
    // The entry comes first because the billed-quantity readers reach it through bills.entry_id;
    // setting the status alone would not make the bill count as posted.
    const std::string entry = journal_entry("2024-02-10");
    exec("UPDATE bills SET entry_id='" + entry + "',status='open' WHERE id='" +
         std::string(bill_id) + "'");
    return entry;
  }

  // Takes the entry out as voiding the bill does; the journal's own reversal
  // method leaves a bill's entry to the bill.
  void void_entry(std::string_view entry_id) {
    const auto entry = get_entry(books(), entry_id);
    ASSERT_TRUE(entry) << entry.error().message;
    // The reversal is dated like the entry it takes out. Once it is posted, the bill still has its
    // entry_id but should no longer count as billed.
    auto reversal = core::reversal_entry(*entry, entry->draft.date, std::nullopt);
    ASSERT_TRUE(reversal);
    const auto posted = post_entry(books(), std::move(*reversal));
    ASSERT_TRUE(posted) << posted.error().message;
  }

  // The warnings as "CODE line expected actual", one per warning, or the error.
  std::string warnings(std::string_view bill_id) {
    // A failed call gives its code and message as text, so tests of refusals and of warnings use
    // the same comparison. A matching bill gives the empty string.
    const auto answer = call("billMatchWarnings", Json::array({bill_id}).dump());
    if (!answer) return answer.error().code + " " + answer.error().message;
    std::string text;
    for (const Json& warning : *answer) {
      if (!text.empty()) text += "; ";
      text += warning["code"].get<std::string>() + " " + warning["line"].dump() + " " +
              number(warning["expected"]) + " " + number(warning["actual"]);
    }
    return text;
  }

  // to_string prints six decimals, so trailing zeros are cut and then a bare point: 8.001000
  // becomes 8.001, and 6.000000 becomes "6." and then "6". The cut stops at the point, so the zero
  // in 10 survives.
  static std::string number(const Json& value) {
    const double figure = value.get<double>();
    std::string text = std::to_string(figure);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }

  void tolerances(double quantity, int bps) {
    const Json settings = {{"quantityTolerance", quantity}, {"priceToleranceBps", bps}};
    reply("setPurchaseMatchSettings", Json::array({settings}));
  }

  std::string supplier;
  std::string materials;
  int receipts = 0;
};

// At 100 basis points an ordered price of 1,000 leaves room for 10 either way, so 1,010 and 990
// are expected to pass while 1,011 and 989 warn. At 10'000 the room is the whole 1,000, which puts
// the edge at 2,000.
TEST_F(BillAgainstOrderTest, AUnitPriceBeyondTheToleranceWarns) {
  const std::string order_line = order({cement(1, 1'000)})[0];
  // The single unit is received in full, so no quantity warning can mix with the price warnings
  // expected here.
  receipt(order_line, 1);
  const struct {
    int bps;
    Json billed;
    std::string_view warned;
  } cases[] = {
      {100, cement(1, 1'010), ""},
      {100, cement(1, 1'011), "PO_PRICE 0 1000 1011"},
      {100, cement(1, 990), ""},
      {100, cement(1, 989), "PO_PRICE 0 1000 989"},
      // The net after discount is what is compared: 1,100 less 100.
      {100, cement(1, 1'100, 100), ""},
      {0, cement(1, 1'000), ""},
      {0, cement(1, 1'001), "PO_PRICE 0 1000 1001"},
      {10'000, cement(1, 2'000), ""},
      {10'000, cement(1, 2'001), "PO_PRICE 0 1000 2001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.billed.dump() + " at " + std::to_string(c.bps));
    tolerances(0, c.bps);
    // The bills of earlier rows stay behind as drafts, so the expected texts also rely on drafts
    // not counting as billed.
    EXPECT_EQ(warnings(bill({on(c.billed, order_line)})), c.warned);
  }
}

// With 10 ordered and 6 received, the two limits are tested apart. A bill of 8 passes only the
// received 6, and 11 passes both. With a tolerance of 0.5, a bill of 10.5 is beyond 6.5 but
// exactly at 10.5 for the order, so just the received warning is expected.
TEST_F(BillAgainstOrderTest, QuantitiesBeyondWhatWasReceivedOrOrderedWarn) {
  const std::string order_line = order({cement(10, 500)})[0];
  receipt(order_line, 6);
  const struct {
    double tolerance;
    double billed;
    std::string_view warned;
  } cases[] = {
      {0, 6, ""},
      {0, 8, "RECEIVED_QUANTITY 0 6 8"},
      {0, 11, "RECEIVED_QUANTITY 0 6 11; ORDERED_QUANTITY 0 10 11"},
      {2, 8, ""},
      {2, 8.001, "RECEIVED_QUANTITY 0 6 8.001"},
      {0.5, 10.5, "RECEIVED_QUANTITY 0 6 10.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.billed) + " within " + std::to_string(c.tolerance));
    tolerances(c.tolerance, 100);
    EXPECT_EQ(warnings(bill({on(cement(c.billed, 500), order_line)})), c.warned);
  }
}

TEST_F(BillAgainstOrderTest, LinesOfOneBillOnOneOrderLineAddUp) {
  const std::vector<std::string> order_lines = order({cement(10, 500), cement(5, 200)});
  receipt(order_lines[0], 6);
  receipt(order_lines[1], 5);
  const std::string billed =
      bill({on(cement(4, 500), order_lines[0]), on(cement(5, 200), order_lines[1]),
            on(cement(4, 500), order_lines[0]), cement(3, 10)});
  EXPECT_EQ(warnings(billed), "RECEIVED_QUANTITY 2 6 8");
}

TEST_F(BillAgainstOrderTest, OnlyLivePostedBillsElsewhereCountAsBilled) {
  const std::string order_line = order({cement(10, 500)})[0];
  const std::string received = receipt(order_line, 6);
  const std::string checked = bill({on(cement(4, 500), order_line, received)});
  const std::string other = bill({on(cement(4, 500), order_line, received)});
  EXPECT_EQ(warnings(checked), "");  // the other is a draft
  const std::string entry = post(other);
  // The other bill's 4 leave 2 of the 6 received. Two warnings are expected because the line names
  // a receipt as well, and that receipt also has 2 left.
  EXPECT_EQ(warnings(checked), "RECEIVED_QUANTITY 0 2 4; RECEIPT_QUANTITY 0 2 4");
  // Posting the bill checked does not count it against itself.
  post(checked);
  EXPECT_EQ(warnings(checked), "RECEIVED_QUANTITY 0 2 4; RECEIPT_QUANTITY 0 2 4");
  // Reversing the other bill's entry should free its 4 again, leaving 6 for the 4 checked.
  void_entry(entry);
  EXPECT_EQ(warnings(checked), "");

  // The readers the orders and bill preparation share.
  const std::string draft = bill({on(cement(1.5, 500), order_line)});
  const std::string voided = bill({on(cement(7, 500), order_line)});
  exec("UPDATE bills SET status='void' WHERE id='" + voided + "'");
  const struct {
    std::optional<std::string_view> left_out;
    bool unposted;
    double billed;
  } cases[] = {
      {std::nullopt, false, 4},  // the checked bill, posted
      {checked, false, 0},
      {std::nullopt, true, 5.5},  // and the draft, not the voided one or the reversed one
      {checked, true, 1.5},
  };
  for (const auto& c : cases) {
    const auto billed = billed_quantity_of_order_line(books(), order_line, c.left_out, c.unposted);
    ASSERT_TRUE(billed) << billed.error().message;
    // Exact comparison works because 1.5 and 5.5 have exact binary forms.
    EXPECT_EQ(*billed, c.billed) << c.left_out.value_or("none") << " " << c.unposted;
  }
}

TEST_F(BillAgainstOrderTest, APostedBillWithoutAReceiptLineCountsAsDelivered) {
  const std::string order_line = order({cement(10, 500)})[0];
  receipt(order_line, 6);
  const std::string checked = bill({on(cement(4, 500), order_line)});
  post(bill({on(cement(4, 500), order_line)}));
  // Received 6 + 4 billed without a receipt, less the 4 billed: 6 left.
  EXPECT_EQ(warnings(checked), "");
  // After the posted 4, the order has 10 - 4 = 6 left, the same figure as on the received side, so
  // a bill of 7 is expected to pass both limits.
  EXPECT_EQ(warnings(bill({on(cement(7, 500), order_line)})),
            "RECEIVED_QUANTITY 0 6 7; ORDERED_QUANTITY 0 6 7");
}

TEST_F(BillAgainstOrderTest, AReceiptLineLimitsWhatItsBillLineMayTake) {
  const std::string order_line = order({cement(10, 500)})[0];
  const std::string first = receipt(order_line, 6);
  const std::string second = receipt(order_line, 4, "2024-02-07");
  // Takes 4 of the first receipt's 6 and leaves 2 there. Over both receipts 10 - 4 = 6 remain, so
  // a bill of 3 on the first should trip the receipt limit alone.
  post(bill({on(cement(4, 500), order_line, first)}));
  tolerances(0, 100);
  EXPECT_EQ(warnings(bill({on(cement(2, 500), order_line, first)})), "");
  EXPECT_EQ(warnings(bill({on(cement(3, 500), order_line, first)})), "RECEIPT_QUANTITY 0 2 3");
  // The second receipt still has its full 4, whatever was billed on the first.
  EXPECT_EQ(warnings(bill({on(cement(4, 500), order_line, second)})), "");
  // value_or(-1) turns a failed read into a figure that does not match the expected 4 or 0.
  EXPECT_EQ(billed_quantity_of_receipt_line(books(), first, std::nullopt, false).value_or(-1), 4);
  EXPECT_EQ(billed_quantity_of_receipt_line(books(), second, std::nullopt, false).value_or(-1), 0);
}

// Each bill breaks one link, so the refusal it expects does not depend on which check comes first.
// The bills are made through createBill, so the test also relies on drafts with such links being
// accepted.
TEST_F(BillAgainstOrderTest, BrokenLinksRefuseTheBill) {
  const std::vector<std::string> order_lines = order({cement(10, 500), cement(5, 500)});
  const std::string received = receipt(order_lines[0], 6, "2024-02-05");
  const std::string other_line_receipt = receipt(order_lines[1], 5);
  const std::string reversed = receipt(order_lines[0], 2);
  reverse_receipt(reversed);
  const std::string other_supplier = contact("Other Supplies");
  const std::string other_supplier_line = order({cement(1, 500)}, other_supplier)[0];
  Json transport = on(cement(1, 500), order_lines[0]);
  transport["accountId"] = account("6100");
  // Names a receipt line without poLineId, which the `on` helper cannot produce, so the key is set
  // by hand.
  Json receipt_only = cement(1, 500);
  receipt_only["receiptLineId"] = received;

  const struct {
    std::string bill_id;
    std::string_view refused;
  } cases[] = {
      {bill({cement(1, 500), receipt_only}), "A receipt line must name its purchase order line"},
      {bill({on(cement(1, 500), other_supplier_line)}),
       "The bill supplier differs from the purchase order supplier"},
      {bill({on(cement(1, 500), order_lines[0])}, "2024-02-10", other_supplier),
       "The bill supplier differs from the purchase order supplier"},
      {bill({transport}), "The bill line must use the ordered item or account"},
      {bill({on(cement(1, 500), order_lines[0], other_line_receipt)}),
       "Choose a live receipt for this order line"},
      {bill({on(cement(1, 500), order_lines[0], reversed)}),
       "Choose a live receipt for this order line"},
      {bill({on(cement(1, 500), order_lines[0], received)}, "2024-02-04"),
       "The bill cannot precede its goods receipt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    EXPECT_EQ(warnings(c.bill_id), "INVALID_INPUT " + std::string(c.refused));
  }
  // The day of the receipt itself is fine.
  EXPECT_EQ(warnings(bill({on(cement(1, 500), order_lines[0], received)}, "2024-02-05")), "");
  // An unknown bill id is expected to be refused too, not answered with an empty list.
  EXPECT_EQ(warnings("b-none"), "INVALID_INPUT Bill not found");
}

// The extra key "strict" makes the stored settings unreadable. Even a bill with no links must then
// fail, which ties the settings read to every check, not just to linked lines.
TEST_F(BillAgainstOrderTest, ABillWithoutOrderLinksMatchesUnlessTheSettingsCannotBeRead) {
  const std::string plain = bill({cement(3, 10), cement(1, 99)});
  EXPECT_EQ(warnings(plain), "");
  ASSERT_TRUE(set_meta_value(books(), kPurchaseMatchKey,
                             R"({"quantityTolerance":0,"priceToleranceBps":100,"strict":true})"));
  // STORAGE_ERROR has 13 characters, so only the code is compared and the message may change
  // freely.
  EXPECT_EQ(warnings(plain).substr(0, 13), "STORAGE_ERROR");
}

// The same links made by the order methods themselves: a real receipt posted
// and undone, and a bill drafted from the order.
class OrderRoadMatchTest : public test_support::OrderTest {};

TEST_F(OrderRoadMatchTest, ABillDraftedFromAReceiptMatchesUntilTheReceiptIsUndone) {
  const Json order = sent_order(Json::array({line(10, 500)}));
  const Json receipt = ok("receivePurchaseOrder", {receipt_input(order, {{0, 6}})});
  const Json bill =
      ok("billFromPurchaseOrder",
         {Json{{"poId", order["id"]}, {"receiptId", receipt["id"]}, {"issueDate", "2024-02-10"}}});
  ASSERT_EQ(bill["input"]["lines"].size(), 1U);
  EXPECT_EQ(ok("billMatchWarnings", {bill["id"]}), Json::array());
  // Copies the drafted input and changes only the date, so a refusal can come from nothing but the
  // earlier day.
  Json early = bill["input"];
  early["issueDate"] = "2024-02-04";
  const Json early_bill = ok("createBill", {early});
  EXPECT_EQ(refusal("billMatchWarnings", {early_bill["id"]}),
            "The bill cannot precede its goods receipt");
  // The bill that matched above is checked again unchanged. The expected refusal shows that links
  // are judged by the receipt's present state, not by its state when the bill was drafted.
  ok("undoGoodsReceipt", {receipt["id"], "2024-02-06", "Wrong delivery"});
  EXPECT_EQ(refusal("billMatchWarnings", {bill["id"]}),
            "Choose a live receipt for this order line");
}

}  // namespace
}  // namespace tavoro::db
