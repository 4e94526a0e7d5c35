// Bills and goods receipts of tracked stock items: the goods enter stock at
// the unit cost of their net, the rounding of that cost balances the entry,
// batches come in under the line's number, and a supplier's price that
// differs from the received one corrects the stock cost.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/bill_issue_fixture.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Fixture that drives stock items and bills through named calls, then reads the tables directly to
// compare quantities, costs and postings.
class BillStockTest : public test_support::BillIssueTest {
 public:
  // The base set-up has to run first, because the books it opens are what the insert below writes
  // to. Accounts 5000 and 5100 carry the cost of sales and stock adjustment roles that the
  // expected entries post to.
  void SetUp() override {
    BillIssueTest::SetUp();
    set_module("purchase_orders", true);
    exec(
        "INSERT INTO accounts(id,code,name,type,role) VALUES"
        "('acc-cos','5000','Cost of sales','expense','costOfSales'),"
        "('acc-adj','5100','Stock adjustments','expense','stockAdjustments')");
  }

  // `members` is a copy, so adding the name leaves the caller's object as it was. Extra members
  // such as trackBatches pass straight into the save.
  std::string stock_item(std::string_view name, Json members = Json::object()) {
    members["name"] = name;
    return answered("saveStockItem", {members})["id"].get<std::string>();
  }

  // A line buying `quantity` of the item at `unit_price` before 16% VAT.
  static Json item_line(const std::string& item_id, double quantity, std::int64_t unit_price) {
    // The line names no account: a tracked item needs none, and its goods land on 1200. The rate
    // is in basis points, so 1,600 is 16%.
    return {{"itemId", item_id},       {"description", "Goods"}, {"quantity", quantity},
            {"unitPrice", unit_price}, {"taxClass", "standard"}, {"taxRateBps", 1'600}};
  }

  // "<quantity> <cost>" of the item, the quantity to three decimals.
  std::string standing(const std::string& item_id) {
    return rows_text("SELECT printf('%.3f',quantity) AS a,cost AS b FROM stock_items WHERE id=?",
                     {item_id});
  }

  // The balance of the inventory account, and the items' value at their cost.
  std::string stock_books() {
    // Each item's value is rounded to a whole amount before the sum, and the two figures should
    // agree once every movement has been posted. An empty table counts as 0 on either side.
    return rows_text(
        "SELECT (SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE a.code='1200') AS a,(SELECT COALESCE(SUM(CAST(round(quantity*"
        "cost) AS INTEGER)),0) FROM stock_items) AS b");
  }
};

TEST_F(BillStockTest, TrackedGoodsEnterStockAtTheUnitCostOfTheirNet) {
  const std::string tins = stock_item("Tins");
  // Three at 333 make a net of 999, and 16% of that is 159.84, posted as 160. The stock part
  // credits 2000 with 999 by itself; the other credit is 1,000 + 160 + 160 = 1,320, so the
  // supplier is owed 2,319 in all.
  const Json bill = issued(bill_input({item_line(tins, 3, 333), bill_line("6200", 1'000)}));
  ASSERT_EQ(bill["status"], "open");
  EXPECT_EQ(entry_lines(bill["entryId"].get<std::string>()),
            "1200 999 Item " + tins + " - STOCK-DEFAULT; 2000 -999 Item " + tins +
                " contact STOCK-DEFAULT; 6200 1000 Printer paper - STOCK-DEFAULT; 1300 160 VAT "
                "Standard-rated - STOCK-DEFAULT; 1300 160 VAT Standard-rated - STOCK-DEFAULT; "
                "2000 -1320 - contact STOCK-DEFAULT");
  EXPECT_EQ(standing(tins), "3.000 333");
  // The movement hangs on the bill's own entry and names payables as its counter account, which
  // ties the quantity to the money posted for it.
  EXPECT_EQ(rows_text("SELECT kind AS a,entry_id=? AS b,counter_account_id=? AS c FROM "
                      "stock_moves WHERE item_id=?",
                      {bill["entryId"].get<std::string>(), account("2000"), tins}),
            "purchase 1 1");
  EXPECT_EQ(stock_books().substr(0, 3), "999");
}

TEST_F(BillStockTest, ANetThatIsNoWholeUnitCostRoundsToStockAdjustments) {
  const std::string tins = stock_item("Tins");
  Json line = item_line(tins, 3, 1'000);
  line["discount"] = 2'000;  // a net of 1,000 for 3 units
  const Json bill = issued(bill_input({line}));
  // 1,000 over 3 units is 333.33, so stock takes 3 x 333 = 999 and the odd 1 goes to 5100. VAT
  // stays 160 on the full net, and the two credits, 999 and 161, add up to the 1,160 owed.
  EXPECT_EQ(entry_lines(bill["entryId"].get<std::string>()),
            "1200 999 Item " + tins + " - STOCK-DEFAULT; 2000 -999 Item " + tins +
                " contact STOCK-DEFAULT; 1300 160 VAT Standard-rated - STOCK-DEFAULT; 5100 1 VAT "
                "rounding - STOCK-DEFAULT; 2000 -161 - contact STOCK-DEFAULT");
  EXPECT_EQ(standing(tins), "3.000 333");
}

TEST_F(BillStockTest, TheStockAccountFollowsTheItemsAcrossPricesAndBatches) {
  const std::string sugar = stock_item("Sugar");
  const std::string milk = stock_item("Milk", {{"trackBatches", true}});
  issued(bill_input({item_line(sugar, 10, 100)}));
  Json dearer = bill_input({item_line(sugar, 10, 130)});
  dearer["issueDate"] = "2024-02-03";
  issued(dearer);
  // The cost is a weighted average: (10 x 100 + 10 x 130) / 20 = 115.
  EXPECT_EQ(standing(sugar), "20.000 115");
  Json batch = item_line(milk, 4, 50);
  // The spaces are there to show that the number is trimmed; the batch is read back as L1.
  batch["batchNo"] = " L1 ";
  batch["expiryDate"] = "2024-03-01";
  // The second milk line gives no batch number. Its unit still enters stock, but it belongs to no
  // batch and leaves an audit record instead, so L1 holds 4 while the item holds 5.
  issued(bill_input({batch, item_line(milk, 1, 50)}));
  EXPECT_EQ(rows_text("SELECT b.batch_no || ' ' || b.expiry_date || ' ' || printf('%g',"
                      "SUM(m.quantity)) AS a FROM stock_batches b JOIN stock_batch_moves m ON "
                      "m.batch_id=b.id GROUP BY b.id"),
            "L1 2024-03-01 4");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.batch_unassigned'"), 1);
  // Sugar is worth 20 x 115 = 2,300 and milk 5 x 50 = 250.
  EXPECT_EQ(stock_books(), "2550 2550");

  // A second batch that expires later; goods going out take the first to
  // expire, and what is left of it is written off once it has expired.
  Json later = item_line(milk, 3, 50);
  later["batchNo"] = "L2";
  later["expiryDate"] = "2024-04-01";
  Json second = bill_input({later});
  second["issueDate"] = "2024-02-04";
  issued(second);
  // The discard names no batch, so the choice falls to the expiry order: L1 goes from 4 to 3 and
  // L2 keeps its 3.
  answered("recordStockMove",
           {{{"itemId", milk}, {"date", "2024-02-20"}, {"kind", "discard"}, {"quantity", 1}}});
  const std::string first_batch =
      rows_text("SELECT id AS a FROM stock_batches WHERE batch_no='L1'");
  // The date is one day after L1 expires. No quantity is passed, and the write-off takes the 3
  // that are left.
  const auto written = write_off_batch(
      books(),
      BatchWriteOffInput{first_batch, "2024-03-02", std::nullopt, "expired", std::nullopt});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(written->quantity, 3);
  EXPECT_EQ(rows_text("SELECT b.batch_no || ' ' || printf('%g'," + batch_quantity_expression() +
                      ") AS a FROM stock_batches b ORDER BY b.batch_no"),
            "L1 0; L2 3");
  // Milk moved 5 + 3 - 1 - 3 = 4: the three of L2 and the one unit without a batch.
  EXPECT_EQ(standing(milk), "4.000 50");
  // Sugar's 2,300 plus 4 x 50 for milk.
  EXPECT_EQ(stock_books(), "2500 2500");
}

TEST_F(BillStockTest, ABatchNumberOnAnItemWithoutBatchesStopsTheIssue) {
  const std::string tins = stock_item("Tins");
  Json line = item_line(tins, 2, 100);
  line["batchNo"] = "L1";
  const std::string id = drafted(bill_input({line}));
  // The draft is accepted with the batch number on it; the refusal comes at issue. The counts
  // below show that neither an entry nor a movement stays behind.
  EXPECT_EQ(refusal("issueBill", {Json(id)}),
            "Tins does not track batches. Turn batches on for the item first");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_moves"), 0);
}

TEST_F(BillStockTest, AGoodsReceiptBringsTrackedGoodsInAgainstAccount2095) {
  const std::string tins = stock_item("Tins", {{"trackBatches", true}});
  // The order is created, approved and sent before it is received. `order` is replaced by the
  // answer to the sending, and the line id for the receipt is read from there.
  Json order =
      answered("createPurchaseOrder", {{{"contactId", supplier()},
                                        {"date", "2024-02-01"},
                                        {"lines", Json::array({item_line(tins, 10, 500)})}}});
  answered("approvePurchaseOrder", {order["id"]});
  order = answered("sendPurchaseOrder", {order["id"]});
  const Json receipt = answered(
      "receivePurchaseOrder",
      {{{"poId", order["id"]},
        {"date", "2024-02-05"},
        {"lines",
         Json::array(
             {{{"poLineId", order["lines"][0]["id"]}, {"quantity", 10}, {"batchNo", "R9"}}})}}});
  // Ten at 500 are credited to 2095, not to payables, since the supplier has not billed them yet.
  // The bill below clears that account.
  EXPECT_EQ(
      entry_lines(receipt["entryId"].get<std::string>()),
      "1200 5000 Item " + tins + " - STOCK-DEFAULT; 2095 -5000 Item " + tins + " - STOCK-DEFAULT");
  EXPECT_EQ(standing(tins), "10.000 500");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_batch_moves"), 1);

  // Six are thrown away; the supplier then bills the ten at 520.
  answered("recordStockMove",
           {{{"itemId", tins}, {"date", "2024-02-06"}, {"kind", "discard"}, {"quantity", 6}}});
  Json line = item_line(tins, 10, 520);
  line["poLineId"] = order["lines"][0]["id"];
  // The query has no filter, so it relies on this test having made a single receipt line.
  line["receiptLineId"] = rows_text("SELECT id AS a FROM goods_receipt_lines");
  Json input = bill_input({line});
  input["issueDate"] = "2024-02-10";
  // The bill asks 520 where the order and receipt had 500, and an override note goes along with
  // the issue.
  const Json bill = answered("issueBill", {Json(drafted(input)), {{"overrideNote", "price"}}});
  ASSERT_EQ(bill["status"], "open");
  // The bill clears the 5,000 on 2095 and puts the difference, 10 x 20 = 200, on 5100 for the
  // moment. VAT is 16% of 5,200, which is 832, and the supplier is owed 6,032.
  EXPECT_EQ(
      entry_lines(bill["entryId"].get<std::string>()),
      "2095 5000 Goods received, now billed - STOCK-DEFAULT; 5100 200 Supplier price or quantity "
      "adjustment - STOCK-DEFAULT; 1300 832 VAT Standard-rated - STOCK-DEFAULT; 2000 -6032 - "
      "contact STOCK-DEFAULT");
  const std::string correction = rows_text("SELECT entry_id AS a FROM bill_adjustments");
  // A second entry shares out the 200: the four units still held take 4 x 20 = 80 into stock, the
  // six already gone take 6 x 20 = 120 to cost of sales, and 5100 returns to zero for this
  // difference.
  EXPECT_EQ(entry_lines(correction), "1200 80 Item " + tins + " - STOCK-DEFAULT; 5000 120 Item " +
                                         tins + " - STOCK-DEFAULT; 5100 -200 Item " + tins +
                                         " - STOCK-DEFAULT");
  EXPECT_EQ(rows_text("SELECT memo AS a FROM entries WHERE id=?", {correction}),
            "Supplier cost adjustment: Tins");
  EXPECT_EQ(rows_text("SELECT kind AS a,unit_cost AS b,note AS c FROM stock_moves WHERE "
                      "entry_id=?",
                      {correction}),
            "revalue 520 Supplier cost adjustment");
  // The quantity is unchanged and the cost is now the billed one, so stock stands at 4 x 520 =
  // 2,080 on both sides.
  EXPECT_EQ(standing(tins), "4.000 520");
  EXPECT_EQ(stock_books(), "2080 2080");
}

// Stock in on the supplier's credit is a bill, so it can be paid like one: the
// cost is net or gross as the input says, and the VAT goes to input VAT.
TEST_F(BillStockTest, StockBoughtOnCreditIsAnOpenBillOfOneStockLine) {
  // `bill` is the expected status, total and input VAT in one text; `standing` is the quantity and
  // unit cost afterwards.
  struct Case {
    const char* name;
    double quantity;
    std::int64_t unit_cost;
    Json vat;  // what the movement says of VAT
    std::string bill;
    std::string standing;
  };
  const Json standard = {{"class", "standard"}, {"rateBps", 1'600}};
  // In the first case 100 x 650 = 65,000 net gives 10,400 VAT on top. In the second, 1,160 already
  // contains 160 of VAT, so the stock cost is 1,000. Without VAT the cost is both net and total.
  const std::vector<Case> cases = {
      {"cost before VAT, reported to eTIMS",
       100,
       650,
       {{"vat", standard}, {"costIncludesVat", false}, {"etims", true}},
       "open 75400 10400",
       "100.000 650"},
      {"cost with VAT",
       1,
       1'160,
       {{"vat", standard}, {"costIncludesVat", true}},
       "open 1160 160",
       "1.000 1000"},
      {"no VAT", 2, 500, Json::object(), "open 1000 0", "2.000 500"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // The cases share one set of books, so the case name goes into the item name to keep the items
    // apart.
    const std::string item = stock_item(std::string("Tins ") + each.name);
    Json move = {{"itemId", item},
                 {"date", "2024-02-01"},
                 {"kind", "purchase"},
                 {"quantity", each.quantity},
                 {"unitCost", each.unit_cost},
                 {"contactId", supplier()}};
    move.update(each.vat);
    answered("recordStockMove", {move});
    // The movement's answer is not used to find the bill; the item's id is looked for inside the
    // stored input instead.
    EXPECT_EQ(rows_text("SELECT b.status AS a,b.total AS b,(SELECT COALESCE(SUM(l.amount),0) "
                        "FROM entry_lines l JOIN accounts a ON a.id=l.account_id WHERE "
                        "l.entry_id=b.entry_id AND a.code='1300') AS c FROM bills b WHERE "
                        "b.input_json LIKE ?",
                        {"%" + item + "%"}),
              each.bill);
    EXPECT_EQ(standing(item), each.standing);
    // One movement must share the bill's entry. Its eTIMS state is pending where the input asked
    // for reporting and empty otherwise.
    EXPECT_EQ(rows_text("SELECT COUNT(*) AS a,COALESCE(m.etims_state,'-') AS b FROM stock_moves "
                        "m JOIN bills b ON b.entry_id=m.entry_id WHERE m.item_id=?",
                        {item}),
              each.vat.contains("etims") ? "1 pending" : "1 -");
  }
}

}  // namespace
}  // namespace tavoro::db
