// A book set up for bringing books across: a chart with the control accounts
// and the opening-balances account, and an import input written as JSON.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

// Tests built on this fixture start from a small company made by the setupCompany call with this
// text, assemble an import as JSON with the helpers, send it through importSwitch and compare
// balances by account code. Accounts are named by code throughout, because their ids are known
// only once the book exists.
constexpr std::string_view kSwitchSetup = R"([{
  "name": "Duka Bora", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6100", "name": "Rent", "type": "expense"}
  ],
  "rules": []
}])";

class SwitchTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a book
    // without its chart.
    ASSERT_TRUE(call("setupCompany", kSwitchSetup));
  }

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. An unknown code
    // therefore fails the test but carries on with an empty id.
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id)
                                                          : std::string();
  }

  core::Json balance(std::string_view key, std::string_view code, std::string_view name,
                     std::int64_t amount) {
    // The same code serves as the old system's code and picks the account here. Amounts are debit
    // positive, so capital of 50000 is passed as -50000 with code 3000.
    return {{"sourceKey", key},
            {"sourceCode", code},
            {"sourceName", name},
            {"accountId", account(code)},
            {"amount", amount}};
  }

  static core::Json document(std::string_view number, std::string_view contact,
                             std::string_view date, std::int64_t outstanding,
                             std::int64_t total = 0, bool credit = false) {
    // A total of 0 means "same as outstanding": 40000 alone gives a wholly open document, while
    // 40000 with a total of 100000 gives one with 60000 already settled. To send a total of 0
    // beside an open amount, change the field afterwards.
    return {{"number", number},
            {"contact", contact},
            {"date", date},
            {"dueDate", nullptr},
            {"total", total == 0 ? outstanding : total},
            {"outstanding", outstanding},
            {"credit", credit}};
  }

  // An input without history: balances at the end of the day before the switch.
  static core::Json input(std::string_view switch_date = "2024-02-01",
                          std::string_view balances_date = "2024-01-31") {
    // The two dates are independent defaults: a test that moves the switch date must pass the
    // balances date too, or it stays at 2024-01-31.
    return {{"system", "quickbooks"},          {"switchDate", switch_date},
            {"balancesDate", balances_date},   {"balances", core::Json::array()},
            {"contacts", core::Json::array()}, {"invoices", core::Json::array()},
            {"bills", core::Json::array()},    {"history", core::Json::array()}};
  }

  core::Json imported(const core::Json& in) { return ok("importSwitch", {in}); }

  // Each account's balance by code at the end of the day, zeros left out.
  std::map<std::string, std::int64_t> trial_balance(std::string_view date) {
    std::map<std::string, std::int64_t> out;
    // Adds up the daily movements to the date inclusive: 100 on 30 January and -40 on the 31st
    // give 60 for the 31st and 100 for the 30th. Comparing dates as text works because ISO dates
    // sort in calendar order.
    const auto rows = query_all_rows(
        db(),
        "SELECT a.code AS code, SUM(d.signed) AS signed FROM account_daily d JOIN accounts a ON "
        "a.id=d.account_id WHERE d.date<=? GROUP BY a.code HAVING SUM(d.signed)<>0",
        {std::string(date)});
    // Without this check a failed query would look like a book with no balances, as both return an
    // empty map.
    EXPECT_TRUE(rows);
    if (!rows) return out;
    for (const RowMap& row : *rows) {
      out[std::get<std::string>(row.at("code"))] = std::get<std::int64_t>(row.at("signed"));
    }
    return out;
  }
};

}  // namespace tavoro::db::test_support
