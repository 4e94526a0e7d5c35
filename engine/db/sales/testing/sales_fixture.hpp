// A dispatch fixture for sales: a small chart with the roles invoices post to,
// branches made through saveDimension, invoices made through createInvoice, and
// readers that show journal lines and rows as short texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kSalesSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6900", "name": "Bank charges", "type": "expense", "role": "transactionFees"}
  ],
  "rules": []
}])";

class SalesTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kSalesSetup));
  }

  // A branch of that code (made once), by id.
  std::string branch(std::string_view code) {
    set_module("dimensions", true);
    const auto existing =
        query_scalar(db(), "SELECT id FROM dimensions WHERE code=?", {std::string(code)});
    if (existing && std::holds_alternative<std::string>(*existing)) {
      return std::get<std::string>(*existing);
    }
    const core::Json save = {{"kind", "branch"}, {"code", code}, {"name", code}};
    const std::vector<core::Json> args = {save};
    const auto saved = dispatch(books(), "saveDimension", args);
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? (*saved)["id"].get<std::string>() : std::string();
  }

  // The list form of a record argument: its members' values in the order
  // given, null where the object has none.
  static core::Json in_list_form(const core::Json& record,
                                 std::initializer_list<std::string_view> members) {
    core::Json list = core::Json::array();
    for (const std::string_view member : members) {
      const auto found = record.find(member);
      list.push_back(found == record.end() ? core::Json(nullptr) : *found);
    }
    return list;
  }

  // A createInvoice argument for a named customer, issued 2024-02-01 and due
  // 2024-03-01, with the given lines.
  static core::Json invoice_input(core::Json lines) {
    return {{"customerName", "Example Traders"},
            {"issueDate", "2024-02-01"},
            {"dueDate", "2024-03-01"},
            {"lines", std::move(lines)}};
  }

  static core::Json line(std::int64_t unit_price, std::int64_t rate_bps = 1'600,
                         double quantity = 1) {
    return {{"description", "Maize flour"},
            {"quantity", quantity},
            {"unitPrice", unit_price},
            {"taxRateBps", rate_bps}};
  }

  core::Result<core::Json> create(const core::Json& input) {
    const std::vector<core::Json> args = {input};
    return dispatch(books(), "createInvoice", args);
  }

  // The created invoice, failing the test when it is refused.
  core::Json created(const core::Json& input) {
    const auto invoice = create(input);
    EXPECT_TRUE(invoice) << invoice.error().message;
    return invoice ? *invoice : core::Json();
  }

  std::string error_of(const core::Json& input) {
    const auto invoice = create(input);
    return invoice ? "created" : invoice.error().message;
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
        "SELECT tax_class AS a,rate_bps AS b,net AS c,vat AS d FROM entry_vat "
        "WHERE entry_id=? ORDER BY rowid",
        {std::string(entry_id)});
  }
};

}  // namespace tavoro::db::test_support
