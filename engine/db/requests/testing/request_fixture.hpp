// A dispatch fixture for staff requests: a chart with the roles fulfilment and
// payment post to, approvals and requests switched on, one employee, stock
// items with stock on hand, and helpers that draft, submit and fulfil requests
// through the engine entry.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/requests/testing/stock_request_input.hpp"

namespace tavoro::db::test_support {

// Sets up a company with a fixed chart, one employee and requests switched on, then offers
// builders for request inputs and readers for what the engine stored. SetUp has to load this text
// before a builder runs, because the builders turn account codes into the ids created from it.
// Stock and requests are made through engine methods and so meet its checks, while the employee
// row is inserted directly. Accounts 2200 and 6200 carry no role, so tests reach them by code
// alone.
constexpr std::string_view kRequestSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1010", "name": "Petty cash", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2200", "name": "Accrued wages", "type": "liability"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"},
    {"code": "6200", "name": "Travel", "type": "expense"},
    {"code": "6900", "name": "Uncategorised", "type": "expense", "role": "uncategorizedExpense"}
  ],
  "rules": []
}])";

// Has to match the id written out in SetUp's insert; the settlement tests also spell it out in
// their payroll rows and expected results.
inline constexpr std::string_view kEmployee = "emp-1";

class RequestTest : public ApprovalTest<DispatchTest> {
 public:
  void SetUp() override {
    ApprovalTest::SetUp();
    // ASSERT ends SetUp when the company cannot be created, so the module switch and the employee
    // insert do not run without one.
    ASSERT_TRUE(call("setupCompany", kRequestSetup));
    set_module("requests", true);
    exec(R"(INSERT INTO employees(id,data_json,created_at,updated_at)
            VALUES('emp-1','{"name":"Amina Otieno"}','2024-01-01T00:00:00Z','2024-01-01T00:00:00Z'))");
  }

  // Engine inputs take account ids, so tests name an account by its code and this looks up the id
  // on each call.
  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  // An item bought into stock: `quantity` at `cost` each, from the bank.
  std::string stocked_item(std::string_view name, double quantity, std::int64_t cost) {
    const core::Json saved = ok("saveStockItem", {core::Json{{"name", name}}});
    // When the save gives back no object the id stays empty, which avoids indexing into a value
    // that has no id.
    const std::string id = saved.is_object() ? saved["id"].get<std::string>() : std::string();
    // A quantity of zero gives an item that exists but has no stock.
    if (quantity > 0) {
      // Ten at 120 take 1'200 out of the bank. The purchase is dated a month before fulfil_arg's
      // default date, so the stock is there by the time it is issued.
      ok("recordStockMove", {core::Json{{"itemId", id},
                                        {"date", "2024-02-01"},
                                        {"kind", "purchase"},
                                        {"quantity", quantity},
                                        {"unitCost", cost},
                                        {"paidFromAccountId", account("1020")}}});
    }
    return id;
  }

  core::Json stock_input(std::string_view item, double quantity) {
    return stock_request_input(kEmployee, item, quantity);
  }

  // An expense carries its amount on the request itself and has no lines; fulfilment debits the
  // category account, 6200.
  core::Json expense_input(std::int64_t amount) {
    return {{"kind", "expense"},
            {"employeeId", kEmployee},
            {"lines", core::Json::array()},
            {"amount", amount},
            {"categoryAccountId", account("6200")}};
  }

  // Here the cost sits on the line and the request's own amount is 0. The unit cost comes first,
  // so purchase_input(10, 1) is one item at 10.
  core::Json purchase_input(std::int64_t unit_cost, double quantity) {
    return {{"kind", "purchase"},
            {"lines",
             {{{"description", "Printer toner"},
               {"quantity", quantity},
               {"estimatedCost", unit_cost}}}},
            {"amount", 0}};
  }

  // Saved and submitted with no policy in force, so approved at once; its id.
  std::string approved(const core::Json& input) {
    const core::Json saved = ok("saveRequest", {input});
    const std::string id = saved.is_object() ? saved["id"].get<std::string>() : std::string();
    const core::Json submitted = ok("submitRequest", {core::Json(id)});
    // With a request policy in force the status would be pending_approval and this would fail, so
    // such tests save and submit on their own.
    EXPECT_EQ(submitted["status"], "approved");
    return id;
  }

  // A null note leaves the key out, while an empty or blank one is sent as it is, so a test can
  // tell a missing reason from a blank one.
  static core::Json fulfil_arg(std::string_view id, core::Json note = nullptr,
                               std::string_view date = "2024-03-01") {
    core::Json arg = {{"requestId", id}, {"date", date}};
    if (!note.is_null()) arg["note"] = std::move(note);
    return arg;
  }

  core::Json view(std::string_view id) { return ok("getRequest", {core::Json(id)}); }

  // The entry's lines in order as "<code> <amount>", joined by "; ".
  std::string entry_lines(std::string_view entry_id) {
    // Amounts are signed, with debits positive: a claim of 2'500 reads "6200 2500; EMP-CLAIMS
    // -2500".
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {std::string(entry_id)});
  }

  std::string on_hand(std::string_view item) {
    // The text shows how SQLite holds the number: an integer seven reads "7" and a real one "7.0".
    return rows_text("SELECT CAST(quantity AS TEXT) AS q FROM stock_items WHERE id=?",
                     {std::string(item)});
  }
};

}  // namespace tavoro::db::test_support
