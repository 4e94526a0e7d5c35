// A dispatch fixture for withholding certificates: suppliers with KRA PINs
// paid through the entry with tax withheld, invoices issued to a customer
// that withholds VAT, and the customer settlement argument.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/purchases/testing/payment_fixture.hpp"

namespace tavoro::db::test_support {

class WithholdingTest : public PaymentTest {
 public:
  void SetUp() override {
    PaymentTest::SetUp();
    set_module("withholding", true);
    ASSERT_TRUE(call("createAccount", R"([{"code":"1150","name":"VAT withheld by customers",)"
                                      R"("type":"asset","role":"vatWithheldByCustomers"}])"));
    ASSERT_TRUE(call("saveWithholdingSettings",
                     R"([{"vatAgent":true,"incomeCodes":["professional_resident",)"
                     R"("contractual_resident","residential_rent_resident"]}])"));
  }

  // The detail of the newest audit row of the action, without its actor.
  core::Json last_audit_detail(std::string_view action) {
    const std::string text =
        rows_text("SELECT detail FROM audit_log WHERE action=? ORDER BY id DESC LIMIT 1",
                  {std::string(action)});
    core::Json detail = core::parse_json(text);
    if (detail.is_object()) detail.erase("actor");
    return detail;
  }

  // A contact with that KRA PIN ("" for none), by id.
  std::string contact_with_pin(std::string_view name, std::string_view pin,
                               std::string_view kind = "supplier") {
    core::Json input = {{"name", name}, {"kind", kind}};
    if (!pin.empty()) input["taxId"] = pin;
    return answered("upsertContact", {input})["id"].get<std::string>();
  }

  // An exempt bill of `taxable` to the supplier under one election, issued and
  // paid in full on `date` with the tax withheld; the payment.
  core::Json paid_with_withholding(std::string_view supplier_id, std::int64_t taxable,
                                   std::string_view date,
                                   std::string_view code = "professional_resident") {
    core::Json input = PurchaseTest::bill_input(supplier_id, core::Json::array({line(taxable, 0)}));
    input["issueDate"] = date;
    input["dueDate"] = date;
    const std::string bill_id = drafted(input);
    answered("setBillWithholding",
             {{{"billId", bill_id}, {"elections", core::Json::array({{{"code", code}}})}}});
    answered("issueBill", {core::Json(bill_id)});
    const core::Json preview =
        answered("previewBillWithholding", {core::Json::array({allocation(bill_id, taxable)})});
    return answered("recordBillPayment",
                    {{{"contactId", supplier_id},
                      {"date", date},
                      {"moneyAccountId", account("1020")},
                      {"amount", preview["cash"]},
                      {"allocations", core::Json::array({allocation(bill_id, taxable)})}}});
  }

  // An invoice of one standard-rated line (net, 16% on top) to the customer,
  // issued 2024-02-01; the invoice.
  core::Json invoice_of(std::int64_t net, std::string_view customer = "Wanjiru Stores") {
    core::Json line_input = {
        {"description", "Maize flour"}, {"quantity", 1}, {"unitPrice", net}, {"taxRateBps", 1'600}};
    return answered("createInvoice", {{{"customerName", customer},
                                       {"issueDate", "2024-02-01"},
                                       {"dueDate", "2024-03-01"},
                                       {"lines", core::Json::array({line_input})}}});
  }

  // A recordCustomerWithholding argument into the bank on 2024-02-10.
  core::Json settlement(const core::Json& invoice, std::int64_t cash, std::int64_t taxable,
                        std::string_view key = "settle-1") {
    return {{"invoiceId", invoice["id"]},
            {"date", "2024-02-10"},
            {"moneyAccountId", account("1020")},
            {"cash", cash},
            {"taxable", taxable},
            {"certificateNumber", "KRAWHT0001"},
            {"requestKey", key}};
  }

  // The error message of a refused call, or "answered".
  std::string refusal(std::string_view name, std::vector<core::Json> args) {
    const auto reply = method(name, std::move(args));
    return reply ? "answered" : reply.error().message;
  }
};

}  // namespace tavoro::db::test_support
