// A customer's VAT withholding recorded with the invoice payment it belongs
// to, through the engine entry: the worked 2% and its override, the checks in
// their order, and retries under the request key.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/stable_id.hpp"
#include "db/purchases/testing/withholding_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Spelled out again because the engine's constant is local to its own source file; a change of
// wording there makes these tests fail.
constexpr std::string_view kCheckSettlement =
    "Check the invoice date, taxable value and outstanding balance";

// Tests call the engine by method name with JSON arguments, so field parsing is covered along with
// the settlement itself. settle gives the reply and settle_error the message of a refusal.
class CustomerWithholdingTest : public test_support::WithholdingTest {
 public:
  Json settle(const Json& input) { return answered("recordCustomerWithholding", {input}); }

  std::string settle_error(const Json& input) {
    return refusal("recordCustomerWithholding", {input});
  }

  // Counts reversed payments too, as the rows stay after an undo.
  std::int64_t payments() { return count("SELECT COUNT(*) FROM invoice_payments"); }
};

// The worked 2% rounds half away from zero; an override must be explained
// unless it equals the worked amount. Each case on an invoice of its own.
TEST_F(CustomerWithholdingTest, TheWithheldAmountIsTwoPercentOrAnExplainedOverride) {
  struct Case {
    std::int64_t taxable;
    std::int64_t cash;
    std::optional<std::int64_t> amount_override;
    std::optional<std::string> note;
    std::string outcome;  // the withheld amount, or the refusal
  };
  // Each invoice owes 11,600, being 10,000 plus 16% VAT. Cash is mostly chosen so that cash and
  // withheld VAT add up to that, as in 11,400 + 200 or 11,599 + 1, which leaves the withheld
  // amount as the only thing under test. A blank note and one of 4,097 bytes get the same sentence
  // as a missing one.
  const std::vector<Case> cases = {
      {10'000, 11'400, std::nullopt, std::nullopt, "200"},
      {25, 11'599, std::nullopt, std::nullopt, "1"},
      {24, 11'600, std::nullopt, std::nullopt, "Check the VAT withholding amount"},
      {24, 11'599, 1, std::nullopt, "Explain the VAT withholding override"},
      {24, 11'599, 1, "   ", "Explain the VAT withholding override"},
      {24, 11'599, 1, "Rounded down by the customer", "1"},
      {10'000, 11'400, 200, std::nullopt, "200"},
      {10'000, 11'450, 150, std::nullopt, "Explain the VAT withholding override"},
      {10'000, 11'450, 150, std::string(4'097, 'x'), "Explain the VAT withholding override"},
      {10'000, 11'600, 0, "Nothing withheld", "Check the VAT withholding amount"},
      {100, 11'500, 101, "More than taxable", "Check the VAT withholding amount"},
      // All of what is left withheld: no cash at all.
      {10'000, 0, 11'600, "Withheld the whole balance", "Check the VAT withholding amount"},
      {10'000, 0, 10'000, "Withheld all of the taxable", "10000"},
      {10'000, -1, std::nullopt, std::nullopt,
       "Enter a positive taxable value and non-negative cash payment"},
      {0, 11'600, std::nullopt, std::nullopt,
       "Enter a positive taxable value and non-negative cash payment"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Json invoice = invoice_of(10'000);
    // A key of its own for each case; reusing one that an accepted case had stored would be
    // refused as a different settlement.
    Json input = settlement(invoice, c.cash, c.taxable, "case-" + std::to_string(++n));
    if (c.amount_override) input["amountOverride"] = *c.amount_override;
    if (c.note) input["note"] = *c.note;
    // Called through method, since a case may end in either a reply or a refusal.
    const auto reply = method("recordCustomerWithholding", {input});
    if (!reply) {
      // The dump is cut to 300 characters because one case carries a note of 4,097.
      EXPECT_EQ(reply.error().message, c.outcome) << input.dump().substr(0, 300);
      continue;
    }
    // Selected by invoice, because certificates of earlier accepted cases are still in the table.
    const std::string withheld = rows_text(
        "SELECT amount FROM withholding_certificates WHERE "
        "invoice_id=?",
        {invoice["id"].get<std::string>()});
    EXPECT_EQ(withheld, c.outcome) << input.dump().substr(0, 300);
  }
  // Only the accepted cases wrote anything.
  EXPECT_EQ(count("SELECT COUNT(*) FROM withholding_certificates"), 5);
  // The five accepted cases withhold 200, 1, 1, 200 and 10,000.
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_withholding_requests"), 5);
  EXPECT_EQ(payments(), 5);
}

TEST_F(CustomerWithholdingTest, ASettlementPaysTheInvoiceAndKeepsTheCertificate) {
  const std::string customer = contact_with_pin("Wanjiru Stores", "P051111111W", "customer");
  const Json invoice = invoice_of(10'000);
  // The PIN and name expected on the certificate are this contact's, so the test stops here if the
  // invoice belongs to anyone else.
  ASSERT_EQ(invoice["contactId"], customer);
  Json input = settlement(invoice, 11'400, 10'000);
  input["paymentReference"] = "EFT 4471";
  // The spaces are deliberate: the certificate below shows the number trimmed, while the stored
  // request keeps them.
  input["certificateNumber"] = "  KRAWHT0001 ";
  const Json paid = settle(input);
  EXPECT_EQ(paid["status"], "paid");
  // The invoice counts the 200 withheld as paid, though only 11,400 arrived as cash.
  EXPECT_EQ(paid["amountPaid"], 11'600);
  EXPECT_EQ(paid["outstanding"], 0);

  const std::string entry = rows_text("SELECT entry_id FROM invoice_payments");
  // The three lines balance: 200 withheld and 11,400 in the money account against 11,600 taken off
  // what the customer owes.
  EXPECT_EQ(entry_lines(entry),
            "1150 200 VAT withheld by customer contact -; 1020 11400 - - -; "
            "1100 -11600 - contact -");
  EXPECT_EQ(rows_text("SELECT reference FROM invoice_payments"), "EFT 4471");
  const Json certificates = answered("withholdingCertificates", {});
  // Asserted, not just expected, because the next line reads the first element.
  ASSERT_EQ(certificates.size(), 1u);
  const Json certificate = certificates[0];
  EXPECT_EQ(certificate["contactId"], customer);
  EXPECT_EQ(certificate["supplierPin"], "P051111111W");
  EXPECT_EQ(certificate["supplierName"], "Wanjiru Stores");
  EXPECT_EQ(certificate["date"], "2024-02-10");
  EXPECT_EQ(certificate["code"], "vat");
  EXPECT_EQ(certificate["kind"], "customer_vat");
  EXPECT_EQ(certificate["taxable"], 10'000);
  EXPECT_EQ(certificate["amount"], 200);
  // This is the rate in basis points; it equals the amount above only because the taxable value is
  // 10,000.
  EXPECT_EQ(certificate["rateBps"], 200);
  EXPECT_EQ(certificate["entryId"], entry);
  EXPECT_EQ(certificate["billId"], nullptr);
  EXPECT_EQ(certificate["invoiceId"], invoice["id"]);
  EXPECT_EQ(certificate["certificateNumber"], "KRAWHT0001");
  EXPECT_EQ(certificate["paymentReference"], "EFT 4471");
  EXPECT_EQ(certificate["status"], "filed");
  EXPECT_EQ(certificate["note"], nullptr);

  // The request as received, every key present.
  EXPECT_EQ(rows_text("SELECT request_key AS a,input_json AS b FROM customer_withholding_requests"),
            "settle-1 "
            "{\"invoiceId\":\"" +
                invoice["id"].get<std::string>() +
                "\",\"date\":\"2024-02-10\",\"moneyAccountId\":\"" + account("1020") +
                "\",\"cash\":11400,\"paymentReference\":\"EFT 4471\",\"taxable\":10000,"
                "\"amountOverride\":null,\"note\":null,\"certificateNumber\":\"  KRAWHT0001 "
                "\",\"requestKey\":\"settle-1\"}");
  // The audit detail holds the VAT withheld, not the 11,600 total, and a missing note appears as
  // an explicit null.
  EXPECT_EQ(last_audit_detail("withholding.customer"),
            Json({{"invoiceId", invoice["id"]}, {"amount", 200}, {"note", nullptr}}));
  // The write claims the invoice and the settlement's certificate for "pay".
  EXPECT_EQ(rows_text("SELECT group_concat(doc,' ') FROM (SELECT c.doc FROM claim_docs c JOIN "
                      "doc_claims s ON s.id=c.claim_id WHERE s.action='pay' AND c.doc NOT LIKE "
                      "'entry:%' ORDER BY c.doc)"),
            "invoice:" + invoice["id"].get<std::string>() +
                " withholding:" + core::stable_id("customer-request:settle-1"));
  // The VAT withheld also reaches the return worksheet, not just the certificate list.
  EXPECT_EQ(answered("vatReturnWorksheet", {})["customerWithheldVat"], 200);
}

TEST_F(CustomerWithholdingTest, TheRequestKeyMakesARetryHarmless) {
  const Json invoice = invoice_of(10'000);
  const Json input = settlement(invoice, 5'000, 5'000);
  // 5,000 cash and the worked 100 make 5,100 of the 11,600 owed, so a balance remains and a second
  // payment could be recorded if the key did not stop it.
  const Json first = settle(input);
  EXPECT_EQ(first["status"], "partially_paid");
  // Given as the array of its values, the same request.
  const Json as_array =
      Json::array({input["invoiceId"], input["date"], input["moneyAccountId"], 5'000, nullptr,
                   5'000, nullptr, nullptr, "KRAWHT0001", "settle-1"});
  // Passes only if positional values are turned into the same stored JSON as named fields, since
  // the engine compares the two texts exactly.
  EXPECT_EQ(settle(as_array), first);
  EXPECT_EQ(settle(input), first);
  EXPECT_EQ(payments(), 1);

  // Each field is changed alone, and the changed requests would otherwise be acceptable, so only
  // the comparison with the stored request can refuse them.
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, Json>>{{"cash", 5'001},
                                                 {"taxable", 4'000},
                                                 {"paymentReference", "EFT 1"},
                                                 {"certificateNumber", "KRAWHT0002"},
                                                 {"date", "2024-02-11"}}) {
    // A fresh copy each time, so changes do not pile up from one round to the next.
    Json changed = input;
    changed[key] = value;
    EXPECT_EQ(settle_error(changed), "This key belongs to a different settlement") << key;
  }
  EXPECT_EQ(payments(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM withholding_certificates"), 1);
}

// Undoing the settlement's payment reverses its entry; the key still finds it.
TEST_F(CustomerWithholdingTest, AReversedSettlementRetriedRecordsNothing) {
  const Json invoice = invoice_of(10'000);
  const Json input = settlement(invoice, 11'400, 10'000);
  settle(input);
  const std::string payment_id = rows_text("SELECT id FROM invoice_payments");
  // The undo leaves the payment, certificate and request rows in place; what changes is the state
  // of their entry.
  const Json undone = answered("undoInvoicePayment", {payment_id, "2024-02-12"});
  EXPECT_EQ(undone["status"], "issued");
  EXPECT_EQ(answered("withholdingCertificates", {})[0]["status"], "reversed");

  // The retry gets the invoice as it is after the undo, not the paid one that the first call
  // returned.
  EXPECT_EQ(settle(input), undone);
  EXPECT_EQ(payments(), 1);
  Json other = input;
  other["cash"] = 11'399;
  // The key stays bound to its original request even though that settlement is reversed.
  EXPECT_EQ(settle_error(other), "This key belongs to a different settlement");
  // Under a new key the invoice is settled again: the reversed certificate no
  // longer holds any of its taxable value.
  other["requestKey"] = "settle-2";
  // The cash goes back to 11,400 because 11,399 with 200 withheld would leave 1 owing and the
  // status would not be paid.
  other["cash"] = 11'400;
  EXPECT_EQ(settle(other)["status"], "paid");
  // The reversed certificate is kept beside the new one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM withholding_certificates"), 2);
}

// Many cases carry two faults at once, and the expected message shows which check comes first. A
// blank key, for instance, is reported before a taxable value of 0, and a negative taxable value
// before an unknown invoice.
TEST_F(CustomerWithholdingTest, RefusalsComeInOrderAndWriteNothing) {
  const Json invoice = invoice_of(10'000);  // 11,600 owed, VAT-able 10,000
  // An account that is not a money account. Added to a case with another fault, it shows that the
  // role is checked last.
  const std::string equipment = account("1500");
  struct Case {
    std::string label;
    Json input;
    std::string error;
  };
  const Json base = settlement(invoice, 11'400, 10'000);
  // Copies the valid base request and replaces or adds fields, so what a case lists is all that
  // differs from a settlement that would pass.
  const auto with = [&base](std::initializer_list<std::pair<const char*, Json>> changes) {
    Json out = base;
    for (const auto& [key, value] : changes) out[key] = value;
    return out;
  };
  // Two cases miss by one. A taxable 10,001 still works out at 200, and with 11,399 cash the total
  // of 11,599 is within the balance, so only the base is exceeded. Cash of 11,401 plus 200 is
  // 11,601 against 11,600 owed. The extra key and the fraction are refused as malformed fields,
  // before the settlement checks apply.
  const std::vector<Case> cases = {
      {"blank key", with({{"requestKey", "  "}, {"taxable", 0}}), "Enter a settlement request key"},
      {"long key", with({{"requestKey", std::string(257, 'k')}}), "Enter a settlement request key"},
      {"long reference", with({{"paymentReference", std::string(257, 'r')}, {"taxable", 0}}),
       std::string(core::kTextTooLong)},
      {"blank certificate", with({{"certificateNumber", " "}, {"taxable", 0}}),
       "Enter the VAT withholding certificate number"},
      {"negative taxable", with({{"taxable", -5}, {"invoiceId", "no-such-invoice"}}),
       "Enter a positive taxable value and non-negative cash payment"},
      {"unknown invoice", with({{"invoiceId", "no-such-invoice"}}), "Invoice not found"},
      {"before the invoice", with({{"date", "2024-01-31"}, {"moneyAccountId", equipment}}),
       std::string(kCheckSettlement)},
      {"beyond the VAT-able base", with({{"taxable", 10'001}, {"cash", 11'399}}),
       std::string(kCheckSettlement)},
      {"beyond the balance", with({{"cash", 11'401}, {"moneyAccountId", equipment}}),
       std::string(kCheckSettlement)},
      {"not money", with({{"moneyAccountId", equipment}}), "Choose a money account"},
      {"unknown account", with({{"moneyAccountId", "no-such-account"}}), "Account not found"},
      {"extra key", with({{"fee", 0}}), std::string(core::kCheckFields)},
      {"fraction", with({{"cash", 1.5}}), std::string(core::kCheckFields)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settle_error(c.input), c.error) << c.label;
  }
  // Counted once after the whole list, so a single row left behind by any case would show up here.
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM withholding_certificates"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_withholding_requests"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='withholding.customer'"), 0);
}

TEST_F(CustomerWithholdingTest, ALockedPeriodRefusesTheSettlement) {
  const Json invoice = invoice_of(10'000);
  // The lock includes its own date: the settlement is dated 2024-02-10 and is refused, while
  // 2024-02-11 passes below.
  answered("setLockDate", {Json("2024-02-10")});
  Json input = settlement(invoice, 11'400, 10'000);
  // The lock is told before the account's role.
  input["moneyAccountId"] = account("1500");
  const auto refused = method("recordCustomerWithholding", {input});
  // Must hold before the error is read on the next line. The code is compared here instead of the
  // message.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_withholding_requests"), 0);
  // The request key is unchanged. The refused attempt stored no request row, so the corrected one
  // counts as new and not as a different settlement.
  input["date"] = "2024-02-11";
  input["moneyAccountId"] = account("1020");
  EXPECT_EQ(settle(input)["status"], "paid");
}

// What was withheld before counts against the VAT-able base, and so does a
// credit note's take-back of the standard-rated sale: the figure the payment
// dialog offers is the one the settlement is checked against.
TEST_F(CustomerWithholdingTest, EarlierWithholdingAndCreditNotesShrinkTheVatableBase) {
  const Json invoice = invoice_of(10'000);
  // Puts the three figures into one line of text, so a failure shows the base, the part used and
  // the rest together.
  const auto left = [&] {
    const Json figure = answered("customerWithholdingLeft", {invoice["id"]});
    return std::to_string(figure["vatableBase"].get<std::int64_t>()) + " - " +
           std::to_string(figure["withheldTaxable"].get<std::int64_t>()) + " = " +
           std::to_string(figure["left"].get<std::int64_t>());
  };
  EXPECT_EQ(left(), "10000 - 0 = 10000");
  // Pays 5,000 cash plus 2% of 6,000, which is 120, so 5,120 in all; the last settlement below
  // builds on that sum.
  settle(settlement(invoice, 5'000, 6'000, "first"));
  EXPECT_EQ(left(), "10000 - 6000 = 4000");
  // One more than the 4,000 left. The payment itself, 1,000 plus 80, is well within the balance,
  // so only the base can refuse it.
  EXPECT_EQ(settle_error(settlement(invoice, 1'000, 4'001, "second")), kCheckSettlement);
  // A quarter of the line at 10,000 takes back a net 2,500, and it is the net without its VAT that
  // lowers the base.
  answered("createCreditNote", {{{"invoiceId", invoice["id"]},
                                 {"date", "2024-02-05"},
                                 {"reason", "Returned"},
                                 {"lines", Json::array({{{"invoiceLine", 0},
                                                         {"description", "Maize flour"},
                                                         {"quantity", 0.25},
                                                         {"unitPrice", 10'000},
                                                         {"taxRateBps", 1'600}}})}}});
  // 10,000 less 2,500 credited less 6,000 withheld on leaves 1,500.
  EXPECT_EQ(left(), "7500 - 6000 = 1500");
  EXPECT_EQ(settle_error(settlement(invoice, 100, 1'501, "third")), kCheckSettlement);
  // 100 cash and 2% of 1,500, which is 30, add 130 to the 5,120 paid before. The key of the
  // refused attempt can be used again because nothing was stored under it.
  EXPECT_EQ(settle(settlement(invoice, 100, 1'500, "third"))["amountPaid"], 5'120 + 130);
  EXPECT_EQ(left(), "7500 - 7500 = 0");
  EXPECT_EQ(refusal("customerWithholdingLeft", {Json("no-such-invoice")}), "Invoice not found");
}

}  // namespace
}  // namespace tavoro::db
