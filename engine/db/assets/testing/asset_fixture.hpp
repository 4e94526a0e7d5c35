// A dispatch fixture for the asset register: a chart with two pairs of asset
// accounts, a funding bank, depreciation expense and disposal results; the
// module switched on; classes and assets made through the entry; and the
// ledger read straight from the journal to hold the register against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kAssetChart = R"(
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "1500", "name": "Equipment", "type": "asset"},
    {"code": "1510", "name": "Equipment depreciation", "type": "asset"},
    {"code": "1600", "name": "Vehicles", "type": "asset"},
    {"code": "1610", "name": "Vehicle depreciation", "type": "asset"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "4900", "name": "Disposal results", "type": "income"},
    {"code": "6100", "name": "Rent", "type": "expense"},
    {"code": "6500", "name": "Depreciation", "type": "expense"})";

// The set-up argument of a book of that chart starting on `start`.
inline std::string asset_book_setup(std::string_view start, std::string_view pack = "ke") {
  return std::string(R"([{"name": "Duka", "packId": ")") + std::string(pack) +
         R"(", "packVersion": "1", "currency": "KES", "fiscalYearStart": "01-01", "startDate": ")" +
         std::string(start) + R"(", "accounts": [)" + std::string(kAssetChart) +
         R"(], "rules": []}])";
}

// A class over the equipment accounts (or the vehicle ones), each account
// found by its code through `account`.
template <class AccountOf>
core::Json asset_class_json(const AccountOf& account, std::string_view name,
                            std::string_view method, std::uint32_t life, std::uint32_t rate = 0,
                            std::uint32_t residual = 0, bool vehicles = false) {
  return {{"name", name},
          {"method", method},
          {"lifeMonths", life},
          {"annualRateBps", rate},
          {"residualBps", residual},
          {"costAccount", account(vehicles ? "1600" : "1500")},
          {"accumulatedAccount", account(vehicles ? "1610" : "1510")},
          {"expenseAccount", account("6500")},
          {"gainLossAccount", account("4900")}};
}

class AssetTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", asset_book_setup("2024-01-01")));
    set_module("assets", true);
  }

  std::string account(std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  }

  // A class over the equipment accounts (or the vehicle ones), by id.
  core::Json class_input(std::string_view name, std::string_view method, std::uint32_t life,
                         std::uint32_t rate = 0, std::uint32_t residual = 0,
                         bool vehicles = false) {
    return asset_class_json([this](std::string_view code) { return account(code); }, name, method,
                            life, rate, residual, vehicles);
  }

  std::string asset_class(std::string_view name, std::string_view method, std::uint32_t life,
                          std::uint32_t rate = 0, std::uint32_t residual = 0,
                          bool vehicles = false) {
    const core::Json saved =
        ok("saveAssetClass", {class_input(name, method, life, rate, residual, vehicles)});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  }

  // An asset bought from the bank on `date` for `cost`, with more members.
  core::Json asset_input(std::string_view class_id, std::string_view date, std::int64_t cost,
                         core::Json more = core::Json::object()) {
    core::Json in = {{"name", "Laptop"},
                     {"classId", class_id},
                     {"acquisitionDate", date},
                     {"cost", cost},
                     {"fundingAccount", account("1020")}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  }

  std::string buy(std::string_view class_id, std::string_view date, std::int64_t cost,
                  core::Json more = core::Json::object()) {
    const core::Json made = ok("createAsset", {asset_input(class_id, date, cost, std::move(more))});
    return made.is_object() ? made["id"].get<std::string>() : std::string();
  }

  core::Json register_at(std::string_view date) {
    return ok("assetRegister", {core::Json{{"asAt", date}}});
  }

  // The asset's row on the date, as "<status> <cost> <accumulated> <carrying> <branch>".
  std::string state(std::string_view asset_id, std::string_view date) {
    for (const core::Json& row : register_at(date)) {
      if (row["asset"]["id"] != asset_id) continue;
      return row["status"].get<std::string>() + " " + row["cost"].dump() + " " +
             row["accumulatedDepreciation"].dump() + " " + row["carryingAmount"].dump() + " " +
             (row["branch"].is_null() ? "-" : row["branch"].get<std::string>());
    }
    return "absent";
  }

  core::Json run_month(std::string_view month, core::Json overrides = core::Json::array()) {
    return ok("runDepreciation", {core::Json{{"period", month}, {"overrides", overrides}}});
  }

  // The sum of the register's carrying amounts on the date.
  std::int64_t register_total(std::string_view date) {
    std::int64_t total = 0;
    for (const core::Json& row : register_at(date))
      total += row["carryingAmount"].get<std::int64_t>();
    return total;
  }

  // The journal's balance of the accounts on the date, read from the lines.
  std::int64_t ledger_total(std::string_view date, std::vector<std::string> codes) {
    std::int64_t total = 0;
    for (const std::string& code : codes) {
      const auto sum = query_scalar(db(),
                                    "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN "
                                    "entries e ON e.id=l.entry_id JOIN accounts a ON "
                                    "a.id=l.account_id WHERE a.code=? AND e.date<=?",
                                    {code, std::string(date)});
      EXPECT_TRUE(sum);
      if (sum) total += std::get<std::int64_t>(*sum);
    }
    return total;
  }

  // The entry's lines as "<code> <amount> <branch>", in line order.
  std::string entry_lines(const core::Json& entry_id) {
    if (!entry_id.is_string()) return "no entry";
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {entry_id.get<std::string>()});
  }

  // A branch of that code (made once), by id.
  std::string branch(std::string_view code) {
    set_module("dimensions", true);
    const std::string existing =
        rows_text("SELECT id AS a FROM dimensions WHERE code=?", {std::string(code)});
    if (!existing.empty()) return existing;
    const core::Json saved =
        ok("saveDimension", {core::Json{{"kind", "branch"}, {"code", code}, {"name", code}}});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  }
};

}  // namespace tavoro::db::test_support
