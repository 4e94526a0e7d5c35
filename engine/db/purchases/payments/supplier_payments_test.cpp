/*
 * Calls the supplier payment methods with JSON arguments and checks the reply, the ledger lines of
 * the posted entry and the rows left in the tables. A test that settles bills opens them first,
 * then pays them, so what each bill still owes carries from one payment to the next within a test.
 * The amount given to payment() is cash, while allocation() takes the gross part of a bill, and
 * the two differ by the tax withheld. Entry lines read as account code, signed amount, memo,
 * contact and branch, with a dash for an absent part.
 */
#include "db/purchases/payments/supplier_payments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/payment_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class SupplierPaymentTest : public test_support::PaymentTest {};

// With no bill to settle, the full 1000 lands on the payables account 2000 under the supplier's
// contact but without a settlement memo. That bare line is how unspent credit looks in the ledger.
TEST_F(SupplierPaymentTest, APaymentWithoutAllocationsIsAllSupplierCredit) {
  const Json made = paid(payment(1'000));
  EXPECT_EQ(made["amount"], 1'000);
  EXPECT_EQ(made["cashAmount"], 1'000);
  EXPECT_EQ(made["withholdingAmount"], 0);
  EXPECT_EQ(made["availableCredit"], 1'000);
  EXPECT_EQ(made["allocations"], Json::array());
  EXPECT_EQ(made["reversalEntryId"], nullptr);
  EXPECT_EQ(made["sourcePaymentId"], nullptr);
  EXPECT_EQ(entry_lines(made["entryId"].get<std::string>()),
            "2000 1000 - contact -; 1020 -1000 - - -");
  // The reply's keys in their order, and the reader answers the same.
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so this holds only while core::Json keeps keys in the
  // order they were written.
  for (const auto& [key, value] : made.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "contactId", "date", "moneyAccountId", "amount",
                                            "cashAmount", "withholdingAmount", "allocations",
                                            "entryId", "reversalEntryId", "reference",
                                            "sourcePaymentId", "availableCredit"}));
  EXPECT_EQ(payment_read(made["id"].get<std::string>()), made);
  // The memo carries the supplier's name, not its id, and the source column marks the entry as a
  // payment rather than a manual journal.
  EXPECT_EQ(rows_text("SELECT memo AS a,source AS b FROM entries WHERE id=?",
                      {made["entryId"].get<std::string>()}),
            "Payment to Mombasa Stationers payment");
}

// Tax, payables and cash are all split in the proportion of the bill's branches, 60 to 40. The
// 5000 withheld becomes 3000 on A and 2000 on B, which leaves cash of 60000 - 3000 = 57000 and
// 40000 - 2000 = 38000. The branch split must not multiply the certificate: it stays one row for
// the whole 5000.
TEST_F(SupplierPaymentTest, WithholdingSplitsOverTheBillsBranchesWithOneCertificate) {
  const std::string bill_id =
      open_bill(Json::array({exempt_line(60'000, "A"), exempt_line(40'000, "B")}),
                Json::array({{{"code", "professional_resident"}}}));
  // Cash of 95000 covers an allocation of 100000 because the other 5000 is withheld; nothing is
  // left over as credit.
  const Json made = paid(payment(95'000, Json::array({allocation(bill_id, 100'000)})));
  EXPECT_EQ(entry_lines(made["entryId"].get<std::string>()),
            "2200 -3000 Tax withheld from supplier contact A; "
            "2200 -2000 Tax withheld from supplier contact B; "
            "2000 60000 Bill settlement " +
                bill_id +
                " contact A; 1020 -57000 - - A; "
                "2000 40000 Bill settlement " +
                bill_id + " contact B; 1020 -38000 - - B");
  EXPECT_EQ(made["amount"], 100'000);
  EXPECT_EQ(made["cashAmount"], 95'000);
  EXPECT_EQ(made["withholdingAmount"], 5'000);
  EXPECT_EQ(made["availableCredit"], 0);
  // The last column compares the certificate's bill_id with this bill, so 1 means they match.
  EXPECT_EQ(rows_text("SELECT code AS a,kind AS b,taxable AS c,amount AS d,supplier_name AS e,"
                      "bill_id=? AS f FROM withholding_certificates",
                      {bill_id}),
            "professional_resident income 100000 5000 Mombasa Stationers 1");
  EXPECT_EQ(bill_status(bill_id), "paid");
}

// Two allocations of 58000 bring the bill to paid, so it owes 116000, of which 16000 is tax on the
// 100000 line. Withholding for the whole bill is 2000, and each half payment must take its own
// share of 1000 instead of the first one taking it all.
TEST_F(SupplierPaymentTest, TwoHalfPaymentsOfAVatElectionWithholdHalfEach) {
  const std::string bill_id =
      open_bill(Json::array({line(100'000)}), Json::array({{{"code", "vat"}}}));
  // 58000 gross less 1000 withheld is 57000 cash, so the cash fits exactly and no credit arises.
  const Json first = paid(payment(57'000, Json::array({allocation(bill_id, 58'000)})));
  EXPECT_EQ(first["withholdingAmount"], 1'000);
  EXPECT_EQ(bill_status(bill_id), "partially_paid");
  const Json second = paid(payment(57'000, Json::array({allocation(bill_id, 58'000)})));
  EXPECT_EQ(second["withholdingAmount"], 1'000);
  EXPECT_EQ(entry_lines(second["entryId"].get<std::string>()),
            "2210 -1000 Tax withheld from supplier contact -; "
            "2000 58000 Bill settlement " +
                bill_id + " contact -; 1020 -57000 - - -");
  EXPECT_EQ(bill_status(bill_id), "paid");
  // Certificates follow payments: two payments on one bill leave two certificates.
  EXPECT_EQ(count("SELECT count(*) FROM withholding_certificates WHERE kind='vat'"), 2);
}

// Each input breaks a rule and is matched to the message it must give. The messages also fix the
// order of the checks where an input breaks more than one.
TEST_F(SupplierPaymentTest, ExcessCashIsCreditAndTheRestIsRefusedBeforeAnyWrite) {
  const std::string bill_id = open_bill(Json::array({exempt_line(10'000)}));
  const std::string other =
      open_bill(Json::array({exempt_line(500)}), Json::array(), "2024-02-01", "Other Supplier");
  // Dated one day after the date payment() uses, 2024-02-10, so paying it on that date comes too
  // early.
  const std::string later = open_bill(Json::array({exempt_line(700)}), Json::array(), "2024-02-11");
  Json too_many = Json::array();
  // 401 is one past kMostBillAllocations. None of these bills exists, yet the message is about the
  // count, so the count is checked before any bill is looked up.
  for (int i = 0; i < 401; ++i) too_many.push_back(allocation("nobill-" + std::to_string(i), 1));
  const std::string cover = "The payment must cover the allocations and be greater than zero";
  Json from_expense = payment(100, Json::array({allocation(bill_id, 100)}));
  from_expense["moneyAccountId"] = account("6100");
  Json blank_key = payment(100);
  blank_key["requestKey"] = "   ";
  Json long_key = payment(100);
  // One byte past kMostPaymentRequestKeyBytes, which is 256.
  long_key["requestKey"] = std::string(257, 'k');
  Json unknown_key = payment(100);
  unknown_key["fee"] = 1;
  Json stranger = payment(100);
  stranger["contactId"] = "nobody";
  struct Case {
    Json input;
    std::string message;
  };
  // Cash is kept high enough in the allocation cases so that the cover rule is not what refuses
  // them. The zero allocation with zero cash breaks both rules and must report the allocation
  // first. Cash of 99 against 100 is one unit short, with no withholding to make up the
  // difference.
  const std::vector<Case> cases = {
      {payment(401, too_many), "Pay at most 400 bills at once"},
      {payment(200, Json::array({allocation(bill_id, 100), allocation(bill_id, 100)})),
       "Allocate to each bill only once"},
      {payment(10'001, Json::array({allocation(bill_id, 10'001)})),
       "Allocate a positive amount up to the bill balance; leave the rest as supplier credit"},
      {payment(0, Json::array({allocation(bill_id, 0)})),
       "Allocate a positive amount up to the bill balance; leave the rest as supplier credit"},
      {payment(500, Json::array({allocation(other, 500)})),
       "Choose an open bill for this supplier"},
      {payment(700, Json::array({allocation(later, 700)})), "A payment cannot precede its bill"},
      {payment(99, Json::array({allocation(bill_id, 100)})), cover},
      {payment(0), cover},
      {payment(-5), cover},
      {from_expense, "Choose a cash, bank or mobile money account"},
      {blank_key, "Enter a payment request key"},
      {long_key, std::string(core::kTextTooLong)},
      {unknown_key, std::string(core::kCheckFields)},
      {stranger, "Contact not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("recordBillPayment", {c.input}), c.message) << c.input.dump();
  }
  // Counted once after the whole table of cases: no refusal may leave a payment row behind.
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments"), 0);

  // To the unit: the whole balance is accepted, the extra cash kept as credit.
  const Json made = paid(payment(10'250, Json::array({allocation(bill_id, 10'000)})));
  EXPECT_EQ(made["availableCredit"], 250);
  // The excess gets its own pair of lines, 250 on payables and -250 on the money account, apart
  // from the settled 10000. The credit line has no settlement memo, so it cannot be taken for part
  // of the bill.
  EXPECT_EQ(entry_lines(made["entryId"].get<std::string>()),
            "2000 10000 Bill settlement " + bill_id +
                " contact -; 1020 -10000 - - -; 2000 250 - contact -; 1020 -250 - - -");
  // A paid bill is no longer open to pay.
  EXPECT_EQ(refusal("recordBillPayment", {payment(1, Json::array({allocation(bill_id, 1)}))}),
            "Choose an open bill for this supplier");
  // A payment on the bill's own date is fine.
  Json same_day = payment(700, Json::array({allocation(later, 700)}));
  same_day["date"] = "2024-02-11";
  paid(same_day);
}

TEST_F(SupplierPaymentTest, WithholdingNeedsItsModule) {
  // The bill is opened while the module is still on, so it already carries its vat election when
  // the payment is tried.
  const std::string bill_id =
      open_bill(Json::array({line(100'000)}), Json::array({{{"code", "vat"}}}));
  set_module("withholding", false);
  // Uses method() rather than refusal() because the error code is what matters here, not the
  // message.
  const auto refused =
      method("recordBillPayment", {payment(57'000, Json::array({allocation(bill_id, 58'000)}))});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "MODULE_OFF");
}

TEST_F(SupplierPaymentTest, ARequestKeyReturnsTheFirstPaymentForTheSameInputOnly) {
  Json input = payment(1'000);
  input["requestKey"] = "pay-1";
  input["reference"] = "CHQ-1";
  const Json first = paid(input);
  // The whole reply is compared, id included, so a replay must hand back the stored payment and
  // not a new one that looks like it.
  EXPECT_EQ(paid(input), first);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments"), 1);
  // Checked to the character because a repeated key is judged by comparing this text; a changed
  // key order or spacing would make an honest retry look like a different payment.
  EXPECT_EQ(rows_text("SELECT input_json AS a FROM supplier_payments"),
            R"({"contactId":")" + supplier() + R"(","date":"2024-02-10","moneyAccountId":")" +
                account("1020") +
                R"(","amount":1000,"allocations":[],"reference":"CHQ-1","requestKey":"pay-1"})");
  // One changed optional field is enough to make the input different.
  input["reference"] = "CHQ-2";
  EXPECT_EQ(refusal("recordBillPayment", {input}),
            "This request key belongs to a different payment");
  // Without a key nothing is compared: the same input pays twice.
  const Json keyless = payment(1'000);
  paid(keyless);
  paid(keyless);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_payments"), 3);
  // One row for the keyed payment and two for the keyless ones; the replay and the refused call
  // add none.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='bill.payment'"), 3);
}

// Earlier settlements are read from supplier payments' own entries: a manual
// journal on payables that borrows their memo does not move the split, and an
// undone payment gives its groups back.
TEST_F(SupplierPaymentTest, TheSplitFollowsWhatTheBillStillOwesOnEachBranch) {
  const std::string bill_id =
      open_bill(Json::array({exempt_line(60'000, "A"), exempt_line(40'000, "B")}));
  // Built to look like a settlement of 30000 on branch A: same account, memo, contact and branch.
  // If it counted, A would owe 30000 against B's 40000 and the next split would no longer be 60 to
  // 40.
  const Json manual = {{"date", "2024-02-05"},
                       {"memo", "Correction"},
                       {"source", "manual"},
                       {"lines", Json::array({{{"accountId", account("2000")},
                                               {"amount", 30'000},
                                               {"memo", "Bill settlement " + bill_id},
                                               {"contactId", supplier()},
                                               {"dims", {{"branch", branch("A")}}}},
                                              {{"accountId", account("1020")},
                                               {"amount", -30'000},
                                               {"dims", {{"branch", branch("A")}}}}})}};
  answered("postEntry", {manual});
  const Json first = paid(payment(50'000, Json::array({allocation(bill_id, 50'000)})));
  EXPECT_EQ(entry_lines(first["entryId"].get<std::string>()),
            "2000 30000 Bill settlement " + bill_id + " contact A; 1020 -30000 - - A; " +
                "2000 20000 Bill settlement " + bill_id + " contact B; 1020 -20000 - - B");
  answered("undoBillPayment", {Json(first["id"]), Json("2024-02-10")});
  // The undone payment no longer counts, so the bill owes 60000 and 40000 again and 10000 splits
  // into 6000 and 4000.
  const Json again = paid(payment(10'000, Json::array({allocation(bill_id, 10'000)})));
  EXPECT_EQ(entry_lines(again["entryId"].get<std::string>()),
            "2000 6000 Bill settlement " + bill_id + " contact A; 1020 -6000 - - A; " +
                "2000 4000 Bill settlement " + bill_id + " contact B; 1020 -4000 - - B");
  // Takes exactly what is left: 60000 - 6000 = 54000 on A and 40000 - 4000 = 36000 on B. Had the
  // undone 30000 and 20000 still counted, only 24000 and 16000 would remain.
  const Json rest = paid(payment(90'000, Json::array({allocation(bill_id, 90'000)})));
  EXPECT_EQ(entry_lines(rest["entryId"].get<std::string>()),
            "2000 54000 Bill settlement " + bill_id + " contact A; 1020 -54000 - - A; " +
                "2000 36000 Bill settlement " + bill_id + " contact B; 1020 -36000 - - B");
}

TEST_F(SupplierPaymentTest, ListsPaymentsByDateOfOneSupplierOrAll) {
  // The latest payment is recorded first, so listing in order of creation would fail. The other
  // two share a date and fall back to their ids, which must therefore rise as payments are made.
  Json late = payment(300);
  late["date"] = "2024-03-01";
  const Json a = paid(late);
  const Json b = paid(payment(100));
  const Json c = paid(payment(200, Json::array(), "Other Supplier"));
  const Json all = answered("listSupplierPayments", {});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["id"], b["id"]);
  EXPECT_EQ(all[1]["id"], c["id"]);
  EXPECT_EQ(all[2]["id"], a["id"]);
  const Json one = answered("listSupplierPayments", {Json(supplier("Other Supplier"))});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], c);
  EXPECT_EQ(refusal("getSupplierPayment", {Json("nope")}), "Supplier payment not found");
}

}  // namespace
}  // namespace tavoro::db
