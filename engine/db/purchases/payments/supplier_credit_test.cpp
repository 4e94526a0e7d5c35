/*
 * Drives applySupplierCredit by method name and checks the journal lines, the credit left and the
 * refusals. Most cases begin with a payment that leaves credit, then open a bill and spend the
 * credit on it. Credit is read back through the source payment after each step that matters, so
 * the tests cover both the entry posted and the figure derived from stored rows. Together they
 * cover the spending limit, withheld tax, dates, undone payments, voided bills and repeated
 * requests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/testing/payment_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class SupplierCreditTest : public test_support::PaymentTest {};

// Follows 1,000 of credit down to nothing. The first bill takes 600 and leaves 400, so 401 on the
// second bill is refused and 400 is accepted, with 600 of that bill still owed.
TEST_F(SupplierCreditTest, CreditPaysALaterBillUpToWhatIsLeft) {
  const Json source = paid(payment(1'000));
  const std::string source_id = source["id"].get<std::string>();
  const std::string first = open_bill(Json::array({exempt_line(600)}));
  const Json use =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-02-10", Json::array({allocation(first, 600)}))});
  // Both lines sit on the payables account: the credit moves from the supplier's open balance to
  // the bill, and no money account appears.
  EXPECT_EQ(entry_lines(use["entryId"].get<std::string>()),
            "2000 600 Bill settlement " + first +
                " contact -; 2000 -600 Available supplier credit used contact -");
  EXPECT_EQ(use["amount"], 600);
  // A use records the payables account where a payment would have its money account.
  EXPECT_EQ(use["moneyAccountId"], account("2000"));
  EXPECT_EQ(use["sourcePaymentId"], source_id);
  // The use reports no credit of its own; what is left shows on the source payment below.
  EXPECT_EQ(use["availableCredit"], 0);
  EXPECT_EQ(use["cashAmount"], 600);
  EXPECT_EQ(payment_read(source_id)["availableCredit"], 400);
  EXPECT_EQ(bill_status(first), "paid");
  // The third column compares the entry's source_ref with the source payment's id, so the closing
  // 1 means that they match.
  EXPECT_EQ(rows_text("SELECT memo AS a,source AS b,source_ref=? AS c FROM entries WHERE id=?",
                      {source_id, use["entryId"].get<std::string>()}),
            "Supplier credit applied payment 1");

  const std::string second = open_bill(Json::array({exempt_line(1'000)}));
  EXPECT_EQ(refusal("applySupplierCredit",
                    {credit_use(source_id, "2024-02-10", Json::array({allocation(second, 401)}))}),
            "The allocation exceeds the available supplier credit");
  answered("applySupplierCredit",
           {credit_use(source_id, "2024-02-10", Json::array({allocation(second, 400)}))});
  EXPECT_EQ(payment_read(source_id)["availableCredit"], 0);
  EXPECT_EQ(bill_status(second), "partially_paid");
}

// The credit of 57,000 is less than the 58,000 allocated. The use is accepted because the 1,000
// withheld goes to the tax account and does not draw on the credit, which ends at exactly 0.
TEST_F(SupplierCreditTest, WithheldTaxIsNotDrawnFromTheCredit) {
  const Json source = paid(payment(57'000));
  const std::string bill_id =
      open_bill(Json::array({line(50'000)}), Json::array({{{"code", "vat"}}}));
  // 58,000 settled: 1,000 withheld at 200 bps of the net, 57,000 drawn.
  const Json use =
      answered("applySupplierCredit", {credit_use(source["id"].get<std::string>(), "2024-02-10",
                                                  Json::array({allocation(bill_id, 58'000)}))});
  EXPECT_EQ(entry_lines(use["entryId"].get<std::string>()),
            "2210 -1000 Tax withheld from supplier contact -; 2000 58000 Bill settlement " +
                bill_id + " contact -; 2000 -57000 Available supplier credit used contact -");
  EXPECT_EQ(use["withholdingAmount"], 1'000);
  EXPECT_EQ(payment_read(source["id"].get<std::string>())["availableCredit"], 0);
}

// Uses one payment of 1,000 and one bill of 300, so the refusals come from dates, sources and
// state and not from a lack of credit or balance.
TEST_F(SupplierCreditTest, TheSourceMustBeALivePaymentDatedOnOrBefore) {
  const Json source = paid(payment(1'000));
  const std::string source_id = source["id"].get<std::string>();
  const std::string bill_id = open_bill(Json::array({exempt_line(300)}));
  const std::string exceeds = "The allocation exceeds the available supplier credit";
  EXPECT_EQ(refusal("applySupplierCredit",
                    {credit_use(source_id, "2024-02-09", Json::array({allocation(bill_id, 100)}))}),
            "Credit cannot be applied before its payment date");
  // A use that allocates nothing draws no credit and gets the same refusal as one that draws too
  // much.
  EXPECT_EQ(refusal("applySupplierCredit", {credit_use(source_id, "2024-02-10", Json::array())}),
            exceeds);
  EXPECT_EQ(refusal("applySupplierCredit",
                    {credit_use("nope", "2024-02-10", Json::array({allocation(bill_id, 100)}))}),
            "Supplier payment not found");
  // This leaves 900 of credit and 200 owed on the bill, so the two refusals that follow cannot be
  // due to the amounts.
  const Json use =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-02-10", Json::array({allocation(bill_id, 100)}))});
  // A credit use holds no credit of its own to spend.
  EXPECT_EQ(refusal("applySupplierCredit", {credit_use(use["id"].get<std::string>(), "2024-02-10",
                                                       Json::array({allocation(bill_id, 100)}))}),
            exceeds);
  // Undoing the source takes its remaining 900 out of reach, although the request is otherwise the
  // same as the one accepted above.
  answered("undoBillPayment", {Json(source_id), Json("2024-02-10")});
  EXPECT_EQ(refusal("applySupplierCredit",
                    {credit_use(source_id, "2024-02-10", Json::array({allocation(bill_id, 100)}))}),
            exceeds);
}

// A bill voided after the payment settled it gives its settlement back as
// credit on the bill's own branch, from the void's date on.
TEST_F(SupplierCreditTest, AVoidedBillGivesItsSettlementBackFromTheVoidOn) {
  const std::string voided = open_bill(Json::array({exempt_line(1'000, "A")}));
  const Json source = paid(payment(1'000, Json::array({allocation(voided, 1'000)})));
  const std::string source_id = source["id"].get<std::string>();
  EXPECT_EQ(source["availableCredit"], 0);
  answered("voidBill", {Json(voided), Json("2024-03-01"), Json("Wrong supplier")});
  // The read takes no date and shows the full 1,000 as soon as the bill is void; the date matters
  // when the credit is spent.
  EXPECT_EQ(payment_read(source_id)["availableCredit"], 1'000);

  const std::string next = open_bill(Json::array({exempt_line(400)}));
  // On 2024-02-20 the bill still stood, since the void is dated 2024-03-01, so there is nothing to
  // spend yet.
  EXPECT_EQ(refusal("applySupplierCredit",
                    {credit_use(source_id, "2024-02-20", Json::array({allocation(next, 400)}))}),
            "The allocation exceeds the available supplier credit");
  const Json use =
      answered("applySupplierCredit",
               {credit_use(source_id, "2024-03-01", Json::array({allocation(next, 400)}))});
  const std::string lines = entry_lines(use["entryId"].get<std::string>());
  // The new bill was opened without a branch, yet the credit is drawn on A, where the voided
  // bill's settlement was. The search pins this one line and leaves the rest of the entry open.
  EXPECT_NE(lines.find("2000 -400 Available supplier credit used contact A"), std::string::npos)
      << lines;
  EXPECT_EQ(payment_read(source_id)["availableCredit"], 600);
}

// An identical request returns the first use unchanged. The same key with 101 in place of 100 is
// refused, even though the bill and the credit could both take it.
TEST_F(SupplierCreditTest, ARequestKeyReplaysTheCreditUse) {
  const Json source = paid(payment(1'000));
  const std::string bill_id = open_bill(Json::array({exempt_line(300)}));
  Json input = credit_use(source["id"].get<std::string>(), "2024-02-10",
                          Json::array({allocation(bill_id, 100)}));
  input["requestKey"] = "credit-1";
  const Json first = answered("applySupplierCredit", {input});
  EXPECT_EQ(answered("applySupplierCredit", {input}), first);
  input["allocations"] = Json::array({allocation(bill_id, 101)});
  EXPECT_EQ(refusal("applySupplierCredit", {input}),
            "This request key belongs to a different payment");
  // The filter leaves out the source payment, so a count of 1 means the replay added no second
  // use.
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments WHERE source_payment_id IS NOT NULL"), 1);
}

}  // namespace
}  // namespace tavoro::db
