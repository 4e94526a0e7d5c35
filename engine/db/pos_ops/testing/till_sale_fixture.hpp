// A dispatch fixture for selling at the till: the till fixture with a chart
// that stock, VAT and refunds post to, two stock items bought in (maize flour,
// and milk in two batches), an open session at "Front", and builders of lines,
// tenders and checkout arguments.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/pos/testing/till_fixture.hpp"

namespace tavoro::db::test_support {

// A JSON array holding the one setup record. The builders below look up accounts 1000, 1010 and
// 1020 by code, so changing one of those codes here means changing cash, mpesa, card or buy with
// it.
constexpr std::string_view kTillSaleSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Till cash", "type": "asset", "role": "cash"},
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "4900", "name": "Other income", "type": "income", "role": "uncategorizedIncome"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"},
    {"code": "6900", "name": "Other expenses", "type": "expense", "role": "uncategorizedExpense"}
  ],
  "rules": []
}])";

// Each test starts with 20 of flour and 15 of milk bought in, and with a session open. The ids of
// all three are kept in the fields at the end, which the builders and the tests read.
class TillSaleTest : public TillTest {
 public:
  // The base runs first, because the calls after it work on the book. Each item is saved before it
  // is bought, since buy takes the id that item returns. At 100 a unit the three purchases take
  // 2,000, 500 and 1,000 from the bank, 3,500 together.
  void SetUp() override {
    TillTest::SetUp();
    flour = item("Maize flour");
    buy(flour, 20);
    // The two batches differ in expiry so that a test can tell which one a sale drew on. Both
    // expire after 2024-03-01, the date sale_input gives a sale by default.
    milk = item("Milk", {{"trackBatches", true}});
    buy(milk, 5, "EARLY", "2024-06-01");
    buy(milk, 10, "LATE", "2024-12-31");
    session = open_session();
  }

  // The view points at a constant with static storage, so it stays valid however long the base
  // holds it.
  std::string_view setup_text() const override { return kTillSaleSetup; }

  // The name argument replaces any name already in members. When the answer is not an object the
  // id comes back empty, so a failed save does not go on to index into it.
  std::string item(std::string_view name, core::Json members = core::Json::object()) {
    members["name"] = name;
    const core::Json saved = ok("saveStockItem", {members});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  }

  // Goods bought in at 100 a unit, paid from the bank.
  void buy(const std::string& item_id, double quantity, std::string_view batch = {},
           std::string_view expiry = {}) {
    // The purchase is dated a month before the default sale date, so the goods are already in
    // stock when a sale is made.
    core::Json move = {{"itemId", item_id},  {"date", "2024-02-01"},
                       {"kind", "purchase"}, {"quantity", quantity},
                       {"unitCost", 100},    {"paidFromAccountId", account("1020")}};
    // Empty batch and expiry leave their keys out instead of sending empty text, which is how
    // flour is bought without either.
    if (!batch.empty()) move["batchNo"] = batch;
    if (!expiry.empty()) move["expiryDate"] = expiry;
    ok("recordStockMove", {move});
  }

  // A line without VAT unless members say otherwise.
  static core::Json line(std::string_view description, double quantity, std::int64_t price,
                         core::Json members = core::Json::object()) {
    // The three named arguments overwrite the same keys in members.
    members["description"] = description;
    members["quantity"] = quantity;
    members["unitPrice"] = price;
    // Rate and class are set as a pair. A test that wants VAT passes taxRateBps along with its own
    // taxClass; a taxClass passed alone is replaced by non_vat.
    if (!members.contains("taxRateBps")) {
      members["taxRateBps"] = 0;
      members["taxClass"] = "non_vat";
    }
    return members;
  }

  core::Json cash(std::int64_t amount) {
    return {{"kind", "cash"}, {"moneyAccountId", account("1000")}, {"amount", amount}};
  }

  // A null code leaves the reference key out, for tests of a tender without one; otherwise the
  // default code is sent.
  core::Json mpesa(std::int64_t amount, core::Json code = "QAB12CD34E") {
    core::Json tender = {
        {"kind", "mpesa"}, {"moneyAccountId", account("1010")}, {"amount", amount}};
    if (!code.is_null()) tender["reference"] = code;
    return tender;
  }

  // Unlike mpesa, the default here is no reference. The money goes to the bank account, the same
  // one buy pays from.
  core::Json card(std::int64_t amount, core::Json reference = nullptr) {
    core::Json tender = {{"kind", "card"}, {"moneyAccountId", account("1020")}, {"amount", amount}};
    if (!reference.is_null()) tender["reference"] = reference;
    return tender;
  }

  // The id, lines and tenders arguments win over members, while the session and the date in
  // members win over the defaults.
  core::Json sale_input(std::string_view id, core::Json lines, core::Json tenders,
                        core::Json members = core::Json::object()) {
    members["id"] = id;
    // The check is for the key and not its value, so a test can pass a null sessionId or date and
    // have it sent as null.
    if (!members.contains("sessionId")) members["sessionId"] = session;
    if (!members.contains("date")) members["date"] = "2024-03-01";
    members["lines"] = std::move(lines);
    members["tenders"] = std::move(tenders);
    return members;
  }

  // One line of flour at the price, paid in cash exactly; the sale.
  core::Json sell(std::string_view id, double quantity = 1, std::int64_t price = 1'000,
                  core::Json members = core::Json::object()) {
    // The cast drops any fraction: 2 at 1'000 tenders 2'000, and 1.5 at 999 tenders 1498 out of
    // 1498.5.
    const auto total = static_cast<std::int64_t>(quantity * static_cast<double>(price));
    return ok(
        "posCheckout",
        {sale_input(id,
                    core::Json::array({line("Maize flour", quantity, price, {{"itemId", flour}})}),
                    core::Json::array({cash(total)}), std::move(members))});
  }

  // What a sale writes, as counts: invoices, till sales, payments, entries,
  // stock movements, audit rows.
  std::string written() {
    // The counts cover whole tables, so they include what SetUp wrote. They mean something when
    // compared between two calls: equal text before and after a refused sale shows that it added
    // no rows to these tables.
    return rows_text(
        "SELECT (SELECT COUNT(*) FROM invoices) AS a,(SELECT COUNT(*) FROM pos_sales) AS b,"
        "(SELECT COUNT(*) FROM invoice_payments) AS c,(SELECT COUNT(*) FROM entries) AS d,"
        "(SELECT COUNT(*) FROM stock_moves) AS e,(SELECT COUNT(*) FROM audit_log) AS f");
  }

  // Reads the quantity from the stockItems answer, so it sees stock as a caller of that method
  // does.
  double on_hand(const std::string& item_id) {
    const core::Json items = ok("stockItems", {core::Json{{"archived", true}}});
    for (const core::Json& one : items) {
      if (one["id"] == item_id) return one["quantity"].get<double>();
    }
    // This marks the test as failed but lets it run on, so a value still has to be returned; -1
    // stands out from a real count in the output.
    ADD_FAILURE() << "no item " << item_id;
    return -1;
  }

  // Ids filled in by SetUp; flour and milk stay empty if saving the item did not answer an object.
  std::string flour;
  std::string milk;
  std::string session;
};

}  // namespace tavoro::db::test_support
