// The payables reads over payments, credit uses and undos made by their own
// writers: withheld tax counts as paid, credit follows what the payments'
// reader says is left, and an undone credit use gives both back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/payables/payables_reports.hpp"
#include "db/purchases/testing/payment_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class PayablesPaymentsTest : public test_support::PaymentTest {
 public:
  Json aged_on(std::string_view as_at) {
    const Json report = answered("agedPayables", {Json{{"asAt", as_at}}});
    EXPECT_EQ(report["suppliers"].size(), 1U) << report.dump();
    return report["suppliers"].empty() ? Json() : report["suppliers"][0];
  }

  Json statement(std::string_view from, std::string_view to) {
    return answered("supplierStatement",
                    {Json{{"contactId", supplier()}, {"from", from}, {"to", to}}});
  }
};

TEST_F(PayablesPaymentsTest, WithheldTaxCountsAsPaidAndCreditFollowsItsUses) {
  // 116,000 with VAT withheld at 200 bps of the net: 58,000 settled by 57,000
  // of cash and 1,000 of tax.
  const std::string vat_bill =
      open_bill(Json::array({line(100'000)}), Json::array({{{"code", "vat"}}}));
  const Json settled = paid(payment(57'000, Json::array({allocation(vat_bill, 58'000)})));
  EXPECT_EQ(settled["withholdingAmount"], 1'000);
  const Json source = paid(payment(1'000));
  const std::string source_id = source["id"].get<std::string>();
  const std::string small = open_bill(Json::array({exempt_line(600)}), Json::array(), "2024-02-05");

  const Json before_use = aged_on("2024-02-10");
  EXPECT_EQ(before_use["outstanding"], 58'000 + 600);
  EXPECT_EQ(before_use["credit"], 1'000);
  const Json use =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-02-12", Json::array({allocation(small, 600)}))});
  const Json after_use = aged_on("2024-02-12");
  EXPECT_EQ(after_use["outstanding"], 58'000);
  EXPECT_EQ(after_use["credit"], payment_read(source_id)["availableCredit"]);
  EXPECT_EQ(after_use["credit"], 400);
  EXPECT_EQ(supplier_credit_as_at(books(), use["id"].get<std::string>(), "2024-02-12").value(), 0);
  // The day before the use the credit was whole.
  EXPECT_EQ(aged_on("2024-02-11")["credit"], 1'000);

  // Undoing the credit use gives back the bill's balance and the credit, from
  // the undo's date on.
  answered("undoBillPayment", {use["id"], Json("2024-02-14")});
  const Json undone = aged_on("2024-02-14");
  EXPECT_EQ(undone["outstanding"], 58'600);
  EXPECT_EQ(undone["credit"], 1'000);
  EXPECT_EQ(aged_on("2024-02-13")["credit"], 400);

  // The statement: the bills raise the debt, the payments lower it by the
  // payables they move (the tax withheld is settled on the bill, not paid to
  // the supplier), and the use and its undoing cancel out.
  const Json year = statement("2024-01-01", "2024-12-31");
  EXPECT_EQ(year["opening"], 0);
  EXPECT_EQ(year["closing"], 116'000 + 600 - 58'000 - 1'000);
  EXPECT_EQ(year["availableCredit"], 1'000);
  std::vector<std::string> linked;
  for (const Json& item : year["lines"]) {
    linked.push_back(item["billId"].is_null() ? "payment" : "bill");
  }
  EXPECT_EQ(linked,
            (std::vector<std::string>{"bill", "bill", "payment", "payment", "payment", "payment"}));
  EXPECT_EQ(answered("billsDue", {Json{{"asAt", "2024-02-14"}}}).size(), 2U);
}

}  // namespace
}  // namespace tavoro::db
