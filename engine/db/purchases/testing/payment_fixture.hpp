// A dispatch fixture for supplier payments over the bill-issue fixture: the
// withholding accounts and settings, bills issued through the entry, and
// payments, credit uses and undos made and read through their methods.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db::test_support {

class PaymentTest : public BillIssueTest {
 public:
  void SetUp() override {
    BillIssueTest::SetUp();
    ASSERT_TRUE(call("createAccount", R"([{"code":"2200","name":"Withholding tax payable",)"
                                      R"("type":"liability","role":"whtPayable"}])"));
    ASSERT_TRUE(call("createAccount", R"([{"code":"2210","name":"VAT withheld",)"
                                      R"("type":"liability","role":"vatWithholdingPayable"}])"));
    ASSERT_TRUE(call("saveWithholdingSettings",
                     R"([{"vatAgent":true,"incomeCodes":["professional_resident"]}])"));
  }

  // An exempt line of that amount on the rent account, on a branch when given.
  core::Json exempt_line(std::int64_t amount, std::string_view branch_code = {}) {
    core::Json out = line(amount, 0);
    if (!branch_code.empty()) {
      out["dims"] = {
          {"branchId", branch(branch_code)}, {"departmentId", nullptr}, {"projectId", nullptr}};
    }
    return out;
  }

  // A bill of the supplier issued through the entry with these elections; its id.
  std::string open_bill(core::Json lines, core::Json elections = core::Json::array(),
                        std::string_view issue_date = "2024-02-01",
                        std::string_view supplier_name = "Mombasa Stationers") {
    core::Json input = PurchaseTest::bill_input(supplier(supplier_name), std::move(lines));
    input["issueDate"] = issue_date;
    const std::string id = drafted(input);
    if (!elections.empty()) {
      answered("setBillWithholding", {{{"billId", id}, {"elections", std::move(elections)}}});
    }
    answered("issueBill", {core::Json(id)});
    return id;
  }

  // A recordBillPayment argument from the bank account, dated 2024-02-10.
  core::Json payment(std::int64_t amount, core::Json allocations = core::Json::array(),
                     std::string_view supplier_name = "Mombasa Stationers") {
    return {{"contactId", supplier(supplier_name)},
            {"date", "2024-02-10"},
            {"moneyAccountId", account("1020")},
            {"amount", amount},
            {"allocations", std::move(allocations)}};
  }

  static core::Json allocation(std::string_view bill_id, std::int64_t amount) {
    return {{"billId", bill_id}, {"amount", amount}};
  }

  core::Json paid(const core::Json& input) { return answered("recordBillPayment", {input}); }

  core::Json credit_use(std::string_view payment_id, std::string_view date,
                        core::Json allocations) {
    return {{"paymentId", payment_id}, {"date", date}, {"allocations", std::move(allocations)}};
  }

  core::Json payment_read(std::string_view id) {
    return answered("getSupplierPayment", {core::Json(id)});
  }

  std::string bill_status(std::string_view id) { return bill(id)["status"].get<std::string>(); }

  std::int64_t count(std::string_view sql) {
    const auto value = query_scalar(db(), sql);
    EXPECT_TRUE(value && std::holds_alternative<std::int64_t>(*value)) << sql;
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : -1;
  }
};

}  // namespace tavoro::db::test_support
