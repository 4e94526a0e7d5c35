// A dispatch fixture for purchase orders and goods receipts: a small chart with
// two expense accounts, one supplier, orders raised and moved through the
// engine entry, and readers of the journal lines a receipt posted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kOrderSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1400", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5100", "name": "Office supplies", "type": "expense"},
    {"code": "5200", "name": "Packaging", "type": "expense"}
  ],
  "rules": []
}])";

class OrderTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kOrderSetup));
    set_module("purchases", true);
    set_module("purchase_orders", true);
    const auto made =
        call("upsertContact", R"([{"kind": "supplier", "name": "Mkulima Supplies"}])");
    ASSERT_TRUE(made) << made.error().message;
    supplier_id = (*made)["id"].get<std::string>();
  }

  std::string supplier_id;
  int bills_written_ = 0;

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // A branch of that code, made once, by id.
  std::string branch(std::string_view code) {
    set_module("dimensions", true);
    const auto existing =
        query_scalar(db(), "SELECT id FROM dimensions WHERE code=?", {std::string(code)});
    if (existing && std::holds_alternative<std::string>(*existing)) {
      return std::get<std::string>(*existing);
    }
    return ok("saveDimension", {{{"kind", "branch"}, {"code", code}, {"name", code}}})["id"]
        .get<std::string>();
  }

  // An order line on account 5100 at 16% VAT, prices excluding VAT.
  core::Json line(double quantity, std::int64_t unit_price, std::int64_t discount = 0) {
    return {{"accountId", account("5100")}, {"description", "Printer paper"},
            {"quantity", quantity},         {"unitPrice", unit_price},
            {"discount", discount},         {"taxClass", "standard"},
            {"taxRateBps", 1'600}};
  }

  core::Json order_input(core::Json lines, std::string_view date = "2024-02-01") {
    return {{"contactId", supplier_id}, {"date", date}, {"lines", std::move(lines)}};
  }

  // The refusal's message, or "ok".
  std::string refusal(std::string_view method, std::vector<core::Json> args) {
    const auto answer = run(method, std::move(args));
    return answer ? "ok" : answer.error().message;
  }

  core::Json draft_order(core::Json lines, std::string_view date = "2024-02-01") {
    return ok("createPurchaseOrder", {order_input(std::move(lines), date)});
  }

  // Created, approved and marked sent.
  core::Json sent_order(core::Json lines, std::string_view date = "2024-02-01") {
    const core::Json order = draft_order(std::move(lines), date);
    ok("approvePurchaseOrder", {order["id"]});
    return ok("sendPurchaseOrder", {order["id"]});
  }

  // A receipt request for the order's lines by position.
  static core::Json receipt_input(const core::Json& order,
                                  std::vector<std::pair<std::size_t, double>> quantities,
                                  std::string_view date = "2024-02-05") {
    core::Json lines = core::Json::array();
    for (const auto& [position, quantity] : quantities) {
      lines.push_back({{"poLineId", order["lines"][position]["id"]}, {"quantity", quantity}});
    }
    return {{"poId", order["id"]}, {"date", date}, {"lines", std::move(lines)}};
  }

  core::Json order_read(const core::Json& order) { return ok("getPurchaseOrder", {order["id"]}); }

  // A live journal entry with nothing behind it: cash paid for office supplies.
  std::string live_entry(std::string_view date = "2024-02-10") {
    core::Json draft = {{"date", date}, {"memo", "Supplies"}, {"source", "manual"}};
    draft["lines"] = core::Json::array({{{"accountId", account("5100")}, {"amount", 100}},
                                        {{"accountId", account("1000")}, {"amount", -100}}});
    return ok("postEntry", {draft, nullptr})["id"].get<std::string>();
  }

  // A posted bill written straight into the tables, its entry a live manual one,
  // for readers that only look at bill lines and entry liveness. Each line names
  // an order line, perhaps a receipt line, and a quantity. Answers the entry id.
  struct BilledLine {
    std::string po_line_id;
    std::optional<std::string> receipt_line_id;
    double quantity = 0;
  };
  std::string posted_bill(const std::vector<BilledLine>& lines) {
    const std::string entry_id = live_entry();
    const std::string bill_id = "bill-" + std::to_string(++bills_written_);
    const auto bill = sql_execute(
        db(),
        "INSERT INTO bills(requester_id,id,number,contact_id,issue_date,due_date,status,total,"
        "input_json,entry_id) VALUES('device-owner',?,?,?,'2024-02-10','2024-02-10','open',100,"
        "'{}',?)",
        {bill_id, "BILL-T" + std::to_string(bills_written_), supplier_id, entry_id});
    EXPECT_TRUE(bill) << bill.error().message;
    std::int64_t n = 0;
    for (const BilledLine& line : lines) {
      const auto written = sql_execute(
          db(),
          "INSERT INTO bill_lines(id,bill_id,line_no,account_id,quantity,unit_price,tax_class,net,"
          "vat,po_line_id,receipt_line_id) VALUES(?,?,?,?,?,100,'standard',100,0,?,?)",
          {bill_id + "-" + std::to_string(n), bill_id, n, account("5100"), line.quantity,
           line.po_line_id, sql_optional_text(line.receipt_line_id)});
      EXPECT_TRUE(written) << written.error().message;
      ++n;
    }
    return entry_id;
  }

  // The entry's lines in order as "<code> <amount> <memo> <branch code>",
  // joined by "; ", a missing memo or branch as "-".
  std::string entry_lines(std::string_view entry_id) {
    return rows_text(
        "SELECT a.code || ' ' || l.amount || ' ' || COALESCE(l.memo,'-') || ' ' || "
        "COALESCE((SELECT code FROM dimensions WHERE id=l.branch_id),'-') AS t FROM entry_lines l "
        "JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {std::string(entry_id)});
  }
};

}  // namespace tavoro::db::test_support
