// A dispatch fixture for the stock ledger: a chart with every role stock posts
// to, items saved through saveStockItem, movements recorded through
// recordStockMove, and readers that show entries and rows as short texts.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kStockSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "1310", "name": "Shop stock", "type": "asset"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"}
  ],
  "rules": []
}])";

class StockTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kStockSetup));
  }

  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  // A new item saved with these members besides its name; its id.
  std::string item(std::string_view name, core::Json members = core::Json::object()) {
    members["name"] = name;
    const core::Json saved = ok("saveStockItem", {members});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  }

  core::Json item_record(std::string_view id) {
    const core::Json items = ok("stockItems", {core::Json{{"archived", true}}});
    for (const core::Json& one : items) {
      if (one["id"] == id) return one;
    }
    ADD_FAILURE() << "no item " << id;
    return core::Json();
  }

  // The entry's lines in order as "<code> <amount>", joined by "; ".
  std::string entry_lines(const core::Json& entry_id) {
    if (!entry_id.is_string()) return "no entry";
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {entry_id.get<std::string>()});
  }

  // Everything the stock tables and the journal hold, as counts.
  std::string written() {
    return rows_text(
        "SELECT (SELECT COUNT(*) FROM stock_items) AS a,(SELECT COUNT(*) FROM stock_moves) AS b,"
        "(SELECT COUNT(*) FROM stock_counts) AS c,(SELECT COUNT(*) FROM entries) AS d,"
        "(SELECT COUNT(*) FROM audit_log WHERE action LIKE 'stock.%') AS e");
  }
};

}  // namespace tavoro::db::test_support
