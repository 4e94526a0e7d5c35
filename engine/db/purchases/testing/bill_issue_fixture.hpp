// A dispatch fixture for issuing bills over the purchases fixture: a supplier,
// dimensions made through saveDimension, bills drafted and issued through the
// entry, and readers that show journal lines and rows as short texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db::test_support {

// The purchases fixture with withholding switched on, a supplier made once
// by name, bills drafted and issued through the entry, and readers of the
// entries they post.
class BillIssueTest : public PurchaseTest {
 public:
  void SetUp() override {
    PurchaseTest::SetUp();
    set_module("withholding", true);
  }

  using PurchaseTest::bill_input;

  // The supplier of that name (made once), by id.
  std::string supplier(std::string_view name = "Mombasa Stationers") {
    const auto existing =
        query_scalar(db(), "SELECT id FROM contacts WHERE name=?", {std::string(name)});
    if (existing && std::holds_alternative<std::string>(*existing)) {
      return std::get<std::string>(*existing);
    }
    return contact(name);
  }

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
  core::Json bill_input(core::Json lines) { return bill_input(supplier(), std::move(lines)); }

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
