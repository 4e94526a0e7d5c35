// A dispatch fixture for issuing bills: a chart with the roles bills post to,
// a supplier, branches made through saveDimension, bills drafted through
// createBill, and readers that show journal lines and rows as short texts.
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

constexpr std::string_view kBillIssueSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1150", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "1500", "name": "Equipment", "type": "asset"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "6000", "name": "Office supplies", "type": "expense"},
    {"code": "6100", "name": "Rent", "type": "expense"}
  ],
  "rules": []
}])";

class BillIssueTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kBillIssueSetup));
  }

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // The supplier of that name (made once), by id.
  std::string supplier(std::string_view name = "Mombasa Stationers") {
    const auto existing =
        query_scalar(db(), "SELECT id FROM contacts WHERE name=?", {std::string(name)});
    if (existing && std::holds_alternative<std::string>(*existing)) {
      return std::get<std::string>(*existing);
    }
    const std::vector<core::Json> args = {{{"kind", "supplier"}, {"name", name}}};
    const auto saved = dispatch(books(), "upsertContact", args);
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? (*saved)["id"].get<std::string>() : std::string();
  }

  // A branch of that code (made once), by id. The first branch made is the
  // book's default.
  std::string branch(std::string_view code) { return dimension("branch", code); }

  // A dimension of that kind and code (made once), by id.
  std::string dimension(std::string_view kind, std::string_view code) {
    set_module("dimensions", true);
    const auto existing =
        query_scalar(db(), "SELECT id FROM dimensions WHERE code=?", {std::string(code)});
    if (existing && std::holds_alternative<std::string>(*existing)) {
      return std::get<std::string>(*existing);
    }
    const core::Json save = {{"kind", kind}, {"code", code}, {"name", code}};
    const std::vector<core::Json> args = {save};
    const auto saved = dispatch(books(), "saveDimension", args);
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? (*saved)["id"].get<std::string>() : std::string();
  }

  // A standard-rated line at 1,600 basis points on the account of that code.
  core::Json bill_line(std::string_view code, std::int64_t unit_price, double quantity = 1) {
    return {{"accountId", account(code)}, {"description", "Printer paper"}, {"quantity", quantity},
            {"unitPrice", unit_price},    {"taxClass", "standard"},         {"taxRateBps", 1'600}};
  }

  // A createBill argument for the supplier, dated 2024-02-01.
  core::Json bill_input(core::Json lines) {
    return {{"contactId", supplier()}, {"issueDate", "2024-02-01"}, {"lines", std::move(lines)}};
  }

  core::Result<core::Json> method(std::string_view name, std::vector<core::Json> args) {
    return dispatch(books(), name, args);
  }

  // The answer of the method, failing the test when it is refused.
  core::Json answered(std::string_view name, std::vector<core::Json> args) {
    const auto reply = method(name, std::move(args));
    EXPECT_TRUE(reply) << name << ": " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // The refusal's message, or "answered".
  std::string refusal(std::string_view name, std::vector<core::Json> args) {
    const auto reply = method(name, std::move(args));
    return reply ? "answered" : reply.error().message;
  }

  std::string drafted(const core::Json& input) {
    return answered("createBill", {input})["id"].get<std::string>();
  }

  core::Json issued(const core::Json& input, core::Json options = nullptr) {
    return answered("issueBill", {core::Json(drafted(input)), std::move(options)});
  }

  // As the dispatch fixture's, a null written as "-".
  std::string rows_text(std::string_view sql, SqlParams params = {}) {
    return DispatchTest::rows_text(sql, std::move(params), "-");
  }

  // The entry's lines in order as "a:<code> b:<amount> c:<memo> d:<contact?> e:<branch code>".
  std::string entry_lines(std::string_view entry_id) {
    return rows_text(
        "SELECT a.code AS a,l.amount AS b,l.memo AS c,"
        "CASE WHEN l.contact_id IS NULL THEN '-' ELSE 'contact' END AS d,"
        "(SELECT code FROM dimensions WHERE id=l.branch_id) AS e "
        "FROM entry_lines l JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? "
        "ORDER BY l.line_no",
        {std::string(entry_id)});
  }

  std::string entry_vat(std::string_view entry_id) {
    return rows_text(
        "SELECT kind AS a,tax_class AS b,rate_bps AS c,net AS d,vat AS e FROM entry_vat "
        "WHERE entry_id=? ORDER BY rowid",
        {std::string(entry_id)});
  }
};

}  // namespace tavoro::db::test_support
