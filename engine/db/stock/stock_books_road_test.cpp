// One road from the supplier to the customer and back through the stock
// ledger, every step through the engine entry: goods bought on bills at two
// costs, sold, oversold, credited back, counted short, moved to a second
// shop and back, a batch item sold first expiry first and written off once
// expired, and a bill voided; then the chain holds and the trial balance's
// inventory equals what the items are worth, to the cent.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kDukaSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1200", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"}
  ],
  "rules": []
}])";

class StockBooksRoadTest : public test_support::DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kDukaSetup));
    set_module("purchases", true);
    set_module("locations", true);
    // The main shop is the default branch, so goods bought and sold without
    // a branch are there.
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('main','branch','MAIN','Main shop',0,1),('town','branch','TOWN','Town shop',0,0)");
  }

  // An issued bill from the supplier of these item lines, without VAT.
  Json bill(std::string_view date, Json lines) {
    if (supplier_.empty()) {
      supplier_ =
          ok("upsertContact", {{{"kind", "supplier"}, {"name", "Mombasa Wholesalers"}}})["id"]
              .get<std::string>();
    }
    const Json draft = ok("createBill", {Json{
                                            {"contactId", supplier_},
                                            {"issueDate", date},
                                            {"lines", std::move(lines)},
                                        }});
    return ok("issueBill", {draft["id"], nullptr});
  }

  static Json bought(const std::string& item_id, double quantity, std::int64_t unit_price) {
    return {{"itemId", item_id},       {"description", "Goods"}, {"quantity", quantity},
            {"unitPrice", unit_price}, {"taxClass", "exempt"},   {"taxRateBps", 0}};
  }

  static Json sold(const std::string& item_id, double quantity) {
    return {{"description", "Goods"}, {"itemId", item_id}, {"quantity", quantity},
            {"unitPrice", 20'000},    {"taxRateBps", 0},   {"taxClass", "non_vat"}};
  }

  static Json invoice(std::string_view date, Json lines) {
    return {{"customerName", "Example Traders"},
            {"issueDate", date},
            {"dueDate", "2024-04-30"},
            {"lines", std::move(lines)}};
  }

  std::string standing(const std::string& item_id) {
    return rows_text("SELECT printf('%g @ %d',quantity,cost) AS a FROM stock_items WHERE id=?",
                     {item_id});
  }

  // The entry's lines in order as "<code> <amount>", joined by "; ".
  std::string entry_lines(const std::string& entry_id) {
    return rows_text(
        "SELECT a.code || ' ' || SUM(l.amount) AS a FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE l.entry_id=? GROUP BY a.code ORDER BY a.code",
        {entry_id});
  }

  std::string cogs_entry(const Json& sale) {
    return rows_text("SELECT COALESCE(cogs_entry_id,'none') AS a FROM invoices WHERE id=?",
                     {sale["id"].get<std::string>()});
  }

  std::string at(std::string_view item_id, std::string_view location) {
    const Json quantity =
        ok("stockQuantityAtLocation", {Json(item_id), Json(location), Json("2024-03-31")});
    return quantity.dump();
  }

  std::string batches(const std::string& item_id) {
    return rows_text("SELECT b.batch_no || ' ' || printf('%g'," + batch_quantity_expression() +
                         ") AS a FROM stock_batches b WHERE b.item_id=? ORDER BY b.batch_no",
                     {item_id});
  }

 private:
  std::string supplier_;
};

TEST_F(StockBooksRoadTest, FromTheSupplierToTheCustomerAndBackThroughTheEntry) {
  ok("setBusinessProfile", {Json{{"allowNegativeStock", false}}});
  const std::string sugar = ok("saveStockItem", {Json{{"name", "Sugar 1kg"}}})["id"];

  // Ten at 100, then ten at 130: twenty at the average of 115.
  const Json cheap = bill("2024-02-01", {bought(sugar, 10, 10'000)});
  bill("2024-02-03", {bought(sugar, 10, 13'000)});
  EXPECT_EQ(standing(sugar), "20 @ 11500");

  // Four sold at the average.
  const Json first = ok("createInvoice", {invoice("2024-02-05", {sold(sugar, 4)})});
  EXPECT_EQ(entry_lines(cogs_entry(first)), "1200 -46000; 5000 46000");

  // Eighteen is two more than the sixteen left: refused with nothing
  // written, then sold once confirmed.
  const std::string invoices = rows_text("SELECT COUNT(*) AS a FROM invoices");
  EXPECT_EQ(refusal("createInvoice", {invoice("2024-02-06", {sold(sugar, 18)})}),
            "STOCK_CONFIRMATION_REQUIRED: This sale oversells stock. Confirm to continue.");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM invoices"), invoices);
  Json confirmed = sold(sugar, 18);
  confirmed["confirmOversell"] = true;
  confirmed["stockOverrideNote"] = "Market day";
  const Json oversold = ok("createInvoice", {invoice("2024-02-06", {confirmed})});
  EXPECT_EQ(entry_lines(cogs_entry(oversold)), "1200 -207000; 5000 207000");
  EXPECT_EQ(standing(sugar), "-2 @ 11500");

  // All eighteen credited back at the cost they left at.
  ok("createCreditNote", {Json{{"invoiceId", oversold["id"]},
                               {"date", "2024-02-07"},
                               {"reason", "Returned"},
                               {"lines", Json::array({{{"invoiceLine", 0},
                                                       {"description", "Goods"},
                                                       {"itemId", sugar},
                                                       {"quantity", 18},
                                                       {"unitPrice", 20'000},
                                                       {"taxRateBps", 0}}})}}});
  EXPECT_EQ(standing(sugar), "16 @ 11500");

  // Counted fifteen: the one short leaves at the average.
  const Json counted = ok("recordStockMove", {Json{{"itemId", sugar},
                                                   {"date", "2024-02-08"},
                                                   {"kind", "count"},
                                                   {"quantity", 15},
                                                   {"note", "Month-end count"}}});
  EXPECT_EQ(counted["kind"], "adjust_out");
  EXPECT_EQ(entry_lines(counted["entryId"]), "1200 -11500; 5100 11500");

  // Four sent to the town shop, two received there, then the whole transfer
  // reversed: every unit is back at the main shop.
  const std::string transfer =
      ok("saveStockTransfer",
         {Json{{"fromLocationId", "main"},
               {"toLocationId", "town"},
               {"lines", Json::array({{{"itemId", sugar}, {"quantity", 4}}})}}})["id"];
  const auto action = [&](std::string_view event, std::string_view date, Json more) {
    Json in = {{"transferId", transfer}, {"eventId", event}, {"date", date}};
    in.update(more);
    return in;
  };
  ok("sendStockTransfer", {action("ship", "2024-02-09", Json::object())});
  ok("receiveStockTransfer",
     {action("in-1", "2024-02-10",
             {{"lines", Json::array({{{"itemId", sugar}, {"quantity", 2}}})}})});
  EXPECT_EQ(at(sugar, "main") + " " + at(sugar, "stock-in-transit") + " " + at(sugar, "town"),
            "11.0 2.0 2.0");
  ok("reverseStockTransfer",
     {Json{{"transferId", transfer}, {"date", "2024-02-11"}, {"note", "Wrong shop"}}});
  EXPECT_EQ(at(sugar, "main") + " " + at(sugar, "stock-in-transit") + " " + at(sugar, "town"),
            "15.0 0.0 0.0");
  EXPECT_EQ(standing(sugar), "15 @ 11500");

  // Milk in two batches; a sale takes the first to expire, and what is left
  // of it is written off once it has expired.
  const std::string milk =
      ok("saveStockItem", {Json{{"name", "Milk 500ml"}, {"trackBatches", true}}})["id"];
  Json early = bought(milk, 3, 5'000);
  early["batchNo"] = "L1";
  early["expiryDate"] = "2024-03-01";
  Json late = bought(milk, 3, 5'000);
  late["batchNo"] = "L2";
  late["expiryDate"] = "2024-04-01";
  bill("2024-02-12", {early, late});
  ok("createInvoice", {invoice("2024-02-20", {sold(milk, 2)})});
  EXPECT_EQ(batches(milk), "L1 1; L2 3");
  const std::string first_batch =
      rows_text("SELECT id AS a FROM stock_batches WHERE batch_no='L1'");
  EXPECT_EQ(refusal("createInvoice", {invoice("2024-03-05", {[&] {
                                                Json line = sold(milk, 1);
                                                line["batchId"] = first_batch;
                                                return line;
                                              }()})}),
            "INVALID_INPUT: Batch L1 expired on 2024-03-01. Write it off instead of selling it");
  const Json written_off = ok("recordStockMove", {Json{{"itemId", milk},
                                                       {"date", "2024-03-05"},
                                                       {"kind", "discard"},
                                                       {"quantity", 1},
                                                       {"note", "Expired"},
                                                       {"batchId", first_batch},
                                                       {"batchNote", "Expired"}}});
  EXPECT_EQ(entry_lines(written_off["entryId"]), "1200 -5000; 5100 5000");
  EXPECT_EQ(batches(milk), "L1 0; L2 3");

  // The first bill voided: its ten leave at the average, and the five that
  // stay carry the cost they have without it, (15 × 115 − 1,000) / 5.
  ok("voidBill", {cheap["id"], Json("2024-03-10"), Json("Wrong supplier")});
  EXPECT_EQ(standing(sugar), "5 @ 14500");

  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
  const Json trial = ok("trialBalance", {{{"to", "2024-03-31"}}});
  EXPECT_EQ(trial["total"]["balanced"], true);
  std::int64_t inventory = 0;
  for (const Json& row : trial["total"]["rows"]) {
    if (row["code"] == "1200")
      inventory = row["debit"].get<std::int64_t>() - row["credit"].get<std::int64_t>();
  }
  std::int64_t worth = 0;
  for (const Json& one : ok("stockItems", {Json{{"archived", true}}})) {
    worth += one["value"].get<std::int64_t>();
  }
  EXPECT_EQ(worth, 5 * 14'500 + 3 * 5'000);
  EXPECT_EQ(inventory, worth) << trial.dump();
}

}  // namespace
}  // namespace tavoro::db
