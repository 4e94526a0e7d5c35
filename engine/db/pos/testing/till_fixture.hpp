// A dispatch fixture for the till: a small chart with the accounts a till
// uses, staff saved through saveStaffPin, and the steps a till screen takes
// (switching in, opening a session) as one call each.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kTillSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Till cash", "type": "asset", "role": "cash"},
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2050", "name": "Float loan", "type": "liability"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "4900", "name": "Other income", "type": "income", "role": "uncategorizedIncome"},
    {"code": "6900", "name": "Other expenses", "type": "expense", "role": "uncategorizedExpense"},
    {"code": "6950", "name": "Cash shortages", "type": "expense"}
  ],
  "rules": []
}])";

// PINs used by the tests: none is a run.
inline constexpr std::string_view kManagerPin = "482913";
inline constexpr std::string_view kCashierPin = "5820";

class TillTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", setup_text()));
  }

  // The setupCompany argument; a fixture that sells from stock needs more roles.
  virtual std::string_view setup_text() const { return kTillSetup; }

  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  // saveStaffPin with these members; "<CODE>: <message>" or "answered".
  std::string save_pin(core::Json input) { return refusal("saveStaffPin", {std::move(input)}); }

  static core::Json manager_proof(std::string_view pin = kManagerPin) {
    return core::Json{{"staffId", "m1"}, {"pin", pin}};
  }

  // A manager m1 "Wambui" (turning PINs on) and a cashier c1 "Otieno".
  void add_staff() {
    ASSERT_EQ(
        save_pin({{"id", "m1"}, {"name", "Wambui"}, {"tillRole", "manager"}, {"pin", kManagerPin}}),
        "answered");
    ASSERT_EQ(save_pin({{"id", "c1"},
                        {"name", "Otieno"},
                        {"tillRole", "cashier"},
                        {"pin", kCashierPin},
                        {"manager", manager_proof()}}),
              "answered");
  }

  std::string switch_in(std::string_view staff_id, std::string_view pin,
                        std::string_view till = "Front") {
    return refusal("posSwitchCashier",
                   {core::Json{{"till", till}, {"staffId", staff_id}, {"pin", pin}}});
  }

  // Opens a session at the till with the float in account 1000; its id.
  std::string open_session(std::string_view till = "Front", std::int64_t float_amount = 5'000,
                           std::string_view date = "2024-03-01") {
    const core::Json opened = ok("posOpenSession", {core::Json{{"till", till},
                                                               {"moneyAccountId", account("1000")},
                                                               {"openingFloat", float_amount},
                                                               {"date", date}}});
    return opened.is_object() ? opened["id"].get<std::string>() : std::string();
  }

  std::int64_t audit_count(std::string_view action) {
    const auto value =
        query_scalar(db(), "SELECT count(*) FROM audit_log WHERE action=?", {std::string(action)});
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : -1;
  }
};

}  // namespace tavoro::db::test_support
