// A dispatch fixture for the bank's posting and matching: a small chart set up
// the way onboarding sets one up, the reconciliation module on, statement lines
// written straight into the table (as import would leave them) and journal
// entries posted through postEntry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/books/books.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kBankSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1030", "name": "Harbour Savings Ltd", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income"},
    {"code": "6200", "name": "Electricity", "type": "expense"},
    {"code": "6900", "name": "Bank charges", "type": "expense", "role": "transactionFees"},
    {"code": "6950", "name": "Rounding", "type": "expense"}
  ],
  "rules": []
}])";

struct BankLine {
  std::string id;
  std::string account;  // account code
  std::int64_t amount = 0;
  std::string date = "2024-02-01";
  std::string description = "line";
  std::optional<std::string> counterparty = std::nullopt;
  std::optional<std::string> reference = std::nullopt;
  std::string status = "new";
  std::optional<std::string> source = std::nullopt;  // suggestion source
};

class BankTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kBankSetup));
    set_module("reconciliation", true);
  }

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  void add_line(const BankLine& line) {
    const SqlValue suggested = line.source ? SqlValue(account("6200")) : SqlValue();
    // Each line's own statement row, as an import of one line would leave it.
    const auto statement = sql_execute(
        db(),
        "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
        "period_start,period_end,currency,imported_at) VALUES(?1,?2,'statement.csv',?1,?3,?3,'KES',"
        "'2024-03-01T00:00:00Z')",
        {"st-" + line.id, account(line.account), line.date});
    ASSERT_TRUE(statement) << statement.error().message;
    const auto added = sql_execute(
        db(),
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,reference,counterparty,status,suggested_account_id,suggestion_source,"
        "imported_at) VALUES(?,?,?,'bank',?,?,?,?,?,?,?,?,?,'2024-03-01T00:00:00Z')",
        {line.id, "st-" + line.id, "fp-" + line.id, account(line.account), line.date,
         line.description, line.amount, sql_optional_text(line.reference),
         sql_optional_text(line.counterparty), line.status, suggested,
         sql_optional_text(line.source)});
    ASSERT_TRUE(added) << added.error().message;
  }

  // Posts a manual entry of (code, amount) lines and answers its id.
  std::string post(std::string_view date,
                   std::initializer_list<std::pair<std::string_view, std::int64_t>> lines,
                   std::string_view source = "manual") {
    core::Json draft = {{"date", date}, {"memo", "Booked"}, {"source", source}};
    draft["lines"] = core::Json::array();
    for (const auto& [code, amount] : lines) {
      draft["lines"].push_back({{"accountId", account(code)}, {"amount", amount}});
    }
    if (source != "manual") {
      // Through the writer: the method posts manual entries only.
      auto read = read_entry_draft(draft);
      EXPECT_TRUE(read);
      if (!read) return {};
      const auto posted = post_entry(books(), std::move(*read));
      EXPECT_TRUE(posted) << posted.error().message;
      return posted ? posted->meta.id : std::string();
    }
    const auto reply = call_with("postEntry", {draft, core::Json(nullptr)});
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? (*reply)["id"].get<std::string>() : std::string();
  }

  std::string status(std::string_view line_id) {
    const auto value =
        query_scalar(db(), "SELECT status FROM statement_lines WHERE id=?", {std::string(line_id)});
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                : "missing";
  }

  std::string error_of(std::string_view method, std::string_view args) {
    const auto reply = call(method, args);
    return reply ? "succeeded" : reply.error().message;
  }

  core::Result<core::Json> call_with(std::string_view method, std::vector<core::Json> args) {
    return dispatch(books(), method, args);
  }

  std::string error_with(std::string_view method, std::vector<core::Json> args) {
    const auto reply = call_with(method, std::move(args));
    return reply ? "succeeded" : reply.error().message;
  }

  // The actions of the chain's events but the journal's own, in order.
  std::string bank_events() {
    return rows_text(
        "SELECT action AS r FROM recon_events WHERE action NOT LIKE 'journal.%' ORDER BY seq");
  }
};

}  // namespace tavoro::db::test_support
