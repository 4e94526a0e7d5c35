// A dispatch fixture for purchases: a small chart with the roles bills post to
// and are paid from, suppliers and branches made through the entry, bills made
// through createBill, and a way to stand a bill and its payments in the
// journal directly, for readers tested before posting is.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

constexpr std::string_view kPurchaseSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1000", "name": "Cash on hand", "type": "asset", "role": "cash"},
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1030", "name": "M-Pesa", "type": "asset", "role": "mobileMoney"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1200", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "1500", "name": "Equipment", "type": "asset"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3000", "name": "Capital", "type": "equity", "role": "ownerCapital"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "6100", "name": "Rent", "type": "expense"},
    {"code": "6200", "name": "Office supplies", "type": "expense"}
  ],
  "rules": []
}])";

class PurchaseTest : public DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kPurchaseSetup));
  }

  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id)
                                                          : std::string();
  }

  // A contact made through upsertContact, by id.
  std::string contact(std::string_view name, std::string_view kind = "supplier",
                      std::int64_t terms_days = 0) {
    const core::Json input = {{"name", name}, {"kind", kind}, {"paymentTermsDays", terms_days}};
    const auto made = dispatch(books(), "upsertContact", std::vector<core::Json>{input});
    EXPECT_TRUE(made) << made.error().message;
    return made ? (*made)["id"].get<std::string>() : std::string();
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
    const auto saved = dispatch(books(), "saveDimension", std::vector<core::Json>{save});
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? (*saved)["id"].get<std::string>() : std::string();
  }

  // A purchase line on the rent account, exclusive of VAT.
  core::Json line(std::int64_t unit_price, std::int64_t rate_bps = 1'600, double quantity = 1) {
    return {{"accountId", account("6100")},
            {"description", "Shop rent"},
            {"quantity", quantity},
            {"unitPrice", unit_price},
            {"taxClass", rate_bps == 0 ? "exempt" : "standard"},
            {"taxRateBps", rate_bps}};
  }

  // A createBill argument for the supplier, issued 2024-02-01.
  static core::Json bill_input(std::string_view contact_id, core::Json lines) {
    return {{"contactId", contact_id}, {"issueDate", "2024-02-01"}, {"lines", std::move(lines)}};
  }

  core::Result<core::Json> create(const core::Json& input) {
    return dispatch(books(), "createBill", std::vector<core::Json>{input});
  }

  // The created bill, failing the test when it is refused.
  core::Json created(const core::Json& input) {
    const auto bill = create(input);
    EXPECT_TRUE(bill) << bill.error().message;
    return bill ? *bill : core::Json();
  }

  std::string error_of(const core::Json& input) {
    const auto bill = create(input);
    return bill ? "created" : bill.error().message;
  }

  core::Json bill(std::string_view id) {
    const auto read = dispatch(books(), "getBill", std::vector<core::Json>{core::Json(id)});
    EXPECT_TRUE(read) << read.error().message;
    return read ? *read : core::Json();
  }

  // An entry of the bill's total on payables against rent, as posting will
  // make one, standing as the bill's: the bill reads as posted from then on.
  std::string stand_bill_posted(const core::Json& bill) {
    const std::int64_t total = bill["total"].get<std::int64_t>();
    const std::string contact_id = bill["input"]["contactId"].get<std::string>();
    core::JournalDraft draft;
    draft.date = bill["input"]["issueDate"].get<std::string>();
    draft.memo = "Bill " + bill["number"].get<std::string>();
    draft.lines = {core::JournalLine{account("6100"), total, std::nullopt, std::nullopt, {}},
                   core::JournalLine{account("2000"), -total, std::nullopt, contact_id, {}}};
    const auto entry = post_entry(books(), draft);
    EXPECT_TRUE(entry) << entry.error().message;
    if (!entry) return {};
    const std::string entry_id = entry->meta.id;
    const auto done = sql_execute(db(), "UPDATE bills SET entry_id=?,status='open' WHERE id=?",
                                  {entry_id, bill["id"].get<std::string>()});
    EXPECT_TRUE(done) << done.error().message;
    return entry_id;
  }

  // A supplier payment of `amount` from the bank allocated to the bill, its
  // rows written directly; the payment's entry id.
  std::string stand_bill_payment(const core::Json& bill, std::int64_t amount,
                                 std::string_view payment_id) {
    const std::string contact_id = bill["input"]["contactId"].get<std::string>();
    core::JournalDraft draft;
    draft.date = bill["input"]["issueDate"].get<std::string>();
    draft.memo = "Payment";
    draft.lines = {core::JournalLine{account("2000"), amount, std::nullopt, contact_id, {}},
                   core::JournalLine{account("1020"), -amount, std::nullopt, std::nullopt, {}}};
    const auto entry = post_entry(books(), draft);
    EXPECT_TRUE(entry) << entry.error().message;
    if (!entry) return {};
    const std::string entry_id = entry->meta.id;
    const auto payment = sql_execute(
        db(),
        "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
        "input_json) VALUES(?,?,?,?,?,?,'{}')",
        {std::string(payment_id), contact_id, draft.date, account("1020"), amount, entry_id});
    EXPECT_TRUE(payment) << payment.error().message;
    const auto allocation =
        sql_execute(db(), "INSERT INTO bill_payments(id,payment_id,bill_id,amount) VALUES(?,?,?,?)",
                    {std::string(payment_id) + "-a", std::string(payment_id),
                     bill["id"].get<std::string>(), amount});
    EXPECT_TRUE(allocation) << allocation.error().message;
    return entry_id;
  }

  // As the dispatch fixture's, a null written as "-".
  std::string rows_text(std::string_view sql, SqlParams params = {}) {
    return DispatchTest::rows_text(sql, std::move(params), "-");
  }
};

}  // namespace tavoro::db::test_support
