// A dispatch fixture for payment runs over the bill-issuing fixture: payment
// runs switched on, open bills of exempt lines (so a bill's total is its
// amount) issued with a due date, suppliers' payment details, and run inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db::test_support {

class RunTest : public BillIssueTest {
 public:
  void SetUp() override {
    BillIssueTest::SetUp();
    set_module("payment_runs", true);
  }

  // An exempt line of `amount` on the rent account.
  core::Json exempt_line(std::int64_t amount) { return line(amount, 0); }

  // A bill of the supplier issued on `issue_date`, due on `due_date`, with one
  // exempt line of `amount` (or the lines given), and its elections set while
  // it is a draft; the issued bill.
  core::Json open_bill(std::string_view contact_id, std::int64_t amount,
                       std::string_view due_date = "2025-03-31",
                       std::string_view issue_date = "2025-01-15",
                       core::Json elections = core::Json::array(), core::Json dims = nullptr) {
    core::Json input =
        PurchaseTest::bill_input(contact_id, core::Json::array({exempt_line(amount)}));
    input["issueDate"] = issue_date;
    input["dueDate"] = due_date;
    if (!dims.is_null()) input["dims"] = std::move(dims);
    const std::string id = drafted(input);
    if (!elections.empty()) {
      answered("setBillWithholding",
               {core::Json{{"billId", id}, {"elections", std::move(elections)}}});
    }
    return answered("issueBill", {core::Json(id)});
  }

  // Income codes the book applies; the VAT agent flag off.
  void apply_income_codes(core::Json codes) {
    answered("saveWithholdingSettings",
             {core::Json{{"vatAgent", false}, {"incomeCodes", std::move(codes)}}});
  }

  static core::Json allocation(const core::Json& bill, std::int64_t amount) {
    return {{"billId", bill["id"]}, {"amount", amount}};
  }

  // A PaymentRunInput from the bank account of the fixture.
  core::Json run_input(core::Json lines, std::string_view payment_date = "2025-03-31") {
    return {{"moneyAccountId", account("1020")},
            {"paymentDate", payment_date},
            {"lines", std::move(lines)}};
  }

  void save_details(core::Json details) { answered("saveSupplierPaymentDetails", {details}); }

  // Complete bank-transfer details, so the preview has no details warning.
  void bank_details(std::string_view contact_id) {
    save_details({{"contactId", contact_id},
                  {"method", "bank_transfer"},
                  {"bank", "KCB"},
                  {"branch", "Moi Avenue"},
                  {"account", "1234567890"},
                  {"accountName", "Acme Supplies Ltd"}});
  }
};

}  // namespace tavoro::db::test_support
