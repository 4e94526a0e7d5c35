// A book with a small Kenyan chart for statement import and the line commands: two money accounts,
// a few categories, the books starting on 2024-01-01 and today 2024-03-01.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kImportSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "Bank account", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3000", "name": "Capital", "type": "equity"},
    {"code": "4000", "name": "Sales", "type": "income"},
    {"code": "6200", "name": "Electricity", "type": "expense"},
    {"code": "6230", "name": "Airtime", "type": "expense"},
    {"code": "6900", "name": "Charges", "type": "expense"}
  ],
  "rules": []
}])";

// One ImportLine of the bank's CSV reader.
inline core::Json import_line(std::string_view date, std::string_view description,
                              std::int64_t amount,
                              std::optional<std::int64_t> balance = std::nullopt) {
  core::Json out = {
      {"date", date}, {"description", description}, {"amount", amount}, {"source", "bank.csv"}};
  if (balance) out["balance"] = *balance;
  return out;
}

class ImportTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    const auto set_up = call("setupCompany", kImportSetup);
    ASSERT_TRUE(set_up) << set_up.error().message;
    bank = account("1020");
    mpesa = account("1010");
  }

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  std::int64_t count(std::string_view sql, SqlParams params = {}) {
    const auto value = query_scalar(db(), sql, params);
    EXPECT_TRUE(value && std::holds_alternative<std::int64_t>(*value)) << sql;
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : -1;
  }

  // An import into the bank account; `more` adds or replaces members.
  core::Result<core::Json> import(const core::Json& lines, const core::Json& more = {}) {
    core::Json input = {{"lines", lines}, {"moneyAccountId", bank}};
    if (more.is_object()) {
      for (const auto& [key, value] : more.items()) input[key] = value;
    }
    return call("importStatement", "[" + input.dump() + "]");
  }

  core::Json imported(const core::Json& lines, const core::Json& more = {}) {
    const auto reply = import(lines, more);
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // The detail of this device's latest event of the action, parsed.
  core::Json last_event(std::string_view action) {
    const auto detail = query_scalar(
        db(), "SELECT detail FROM recon_events WHERE action=? ORDER BY seq DESC LIMIT 1",
        {std::string(action)});
    if (!detail || !std::holds_alternative<std::string>(*detail)) return core::Json();
    return core::parse_json(std::get<std::string>(*detail));
  }

  std::string bank;
  std::string mpesa;
};

}  // namespace tavoro::db::test_support
