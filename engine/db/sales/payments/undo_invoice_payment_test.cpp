/*
 * Exercises undoing a payment through the same command dispatch a client uses, then checks the
 * reply and the rows left in the database. The helpers raise an invoice, pay it and undo the
 * payment, and the tests build their scenarios from them. Refusal tests take a books_state
 * snapshot beforehand and compare it afterwards, to show that a refused call changed nothing it
 * covers.
 */
#include "db/sales/payments/undo_invoice_payment.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class UndoPaymentTest : public test_support::SalesTest {
 public:
  // Folds a reply into one string, so a test can compare code and message together. A call that
  // unexpectedly succeeds gives "done", which matches none of the expected refusals.
  std::string refusal(std::string_view method, std::vector<Json> args) {
    const auto reply = dispatch(books(), method, args);
    return reply ? "done" : reply.error().code + " " + reply.error().message;
  }

  std::string bank() { return rows_text("SELECT id AS a FROM accounts WHERE code='1020'"); }

  // An issued VAT-free invoice of the total for the customer.
  Json sale(std::int64_t total, std::string_view customer = "Example Traders") {
    Json input = invoice_input({line(total, 0)});
    input["customerName"] = customer;
    return created(input);
  }

  // Pays into the bank and answers the new payment's id.
  std::string pay(const Json& invoice, std::int64_t amount, std::string_view date = "2024-02-10") {
    ok("recordInvoicePayment",
       {invoice["id"], {{"date", date}, {"moneyAccountId", bank()}, {"amount", amount}}});
    return newest_payment();
  }

  std::string newest_payment() {
    // Ordering by rowid gives the row inserted last, whatever its payment date. Credit applied to
    // an invoice is stored in this table too, so the same helper finds that use.
    return rows_text("SELECT id AS a FROM invoice_payments ORDER BY rowid DESC LIMIT 1");
  }

  core::Result<Json> undo(const std::string& payment_id, const Json& date) {
    const std::vector<Json> args = {payment_id, date};
    return dispatch(books(), "undoInvoicePayment", args);
  }

  // What a refused call could have touched: entries, undone payments, invoices.
  std::string books_state() {
    // Flattens the counts and each invoice's status and paid amount into one string. An invoice of
    // 100 paid in full contributes "paid 100", so a changed status or amount shows up as a
    // different string.
    return rows_text(
        "SELECT (SELECT count(*) FROM entries) AS a,"
        "(SELECT count(*) FROM invoice_payments WHERE reversal_entry_id IS NOT NULL) AS b,"
        "(SELECT group_concat(status||' '||amount_paid,',') FROM invoices) AS c");
  }
};

TEST_F(UndoPaymentTest, TheInvoiceIsSettledAgainFromThePaymentsStillStanding) {
  const Json one = sale(100);
  const std::string only = pay(one, 100);
  const auto undone = undo(only, "2024-02-11");
  ASSERT_TRUE(undone) << undone.error().message;
  // The sole payment is gone, so 0 is live and 0 credited: the status falls back to issued and the
  // full 100 is outstanding.
  EXPECT_EQ((*undone)["status"], "issued");
  EXPECT_EQ((*undone)["amountPaid"], 0);
  EXPECT_EQ((*undone)["outstanding"], 100);
  // The reversal negates the payment line by line on the undo date.
  const std::string reversal =
      rows_text("SELECT reversal_entry_id AS a FROM invoice_payments WHERE id=?", {only});
  // Column c compares the reversal's reverses_id with the payment's own entry and reads 1 when
  // they agree, which is the 1 ending the expected text.
  EXPECT_EQ(rows_text("SELECT date AS a,memo AS b,reverses_id=(SELECT entry_id FROM "
                      "invoice_payments WHERE id=?2) AS c FROM entries WHERE id=?1",
                      {reversal, only}),
            "2024-02-11 Payment undone: Payment for INV-0001 \xE2\x80\x94 Example Traders 1");
  // The bank gives back the 100 and the receivable rises by 100 again, still carrying its contact
  // so that the debt belongs to the customer.
  EXPECT_EQ(entry_lines(reversal), "1020 -100 - - -; 1100 100 - contact -");
  // Devices syncing the invoice learn which payment was undone.
  EXPECT_EQ(
      rows_text(
          "SELECT c.action AS a,c.effect_json AS b,d.doc AS c FROM doc_claims c "
          "JOIN claim_docs d ON d.claim_id=c.id WHERE c.action='undo' AND d.doc LIKE 'invoice:%'"),
      "undo {\"paymentId\":\"" + only + "\"} invoice:" + one["id"].get<std::string>());

  // Two part payments, 40 and 60. Undoing the 60 must leave the 40 counted, and it is undone on
  // the payment's own date, the earliest one accepted.
  const Json two = sale(100);
  pay(two, 40);
  const std::string second = pay(two, 60);
  const auto partly = undo(second, "2024-02-10");
  ASSERT_TRUE(partly) << partly.error().message;
  EXPECT_EQ((*partly)["status"], "partially_paid");
  EXPECT_EQ((*partly)["amountPaid"], 40);

  // A credit note of 30 still counts towards settlement once the 70 is undone.
  const Json three = sale(100);
  // A quantity of 0.3 at 100 makes the credit of 30.
  ok("createCreditNote", {{{"invoiceId", three["id"]},
                           {"date", "2024-02-05"},
                           {"reason", "Returned"},
                           {"lines", Json::array({{{"invoiceLine", 0},
                                                   {"description", "Maize flour"},
                                                   {"quantity", 0.3},
                                                   {"unitPrice", 100},
                                                   {"taxRateBps", 0}}})}}});
  // 70 paid and 30 credited reach the total of 100, hence paid below. After the undo the 30 alone
  // keeps the invoice partially paid, although amountPaid is 0.
  const std::string seventy = pay(three, 70);
  EXPECT_EQ(
      rows_text("SELECT status AS a FROM invoices WHERE id=?", {three["id"].get<std::string>()}),
      "paid");
  const auto credited = undo(seventy, "2024-02-12");
  ASSERT_TRUE(credited) << credited.error().message;
  EXPECT_EQ((*credited)["status"], "partially_paid");
  EXPECT_EQ((*credited)["amountPaid"], 0);
  EXPECT_EQ((*credited)["credited"], 30);
}

TEST_F(UndoPaymentTest, RefusalsComeInOrderAndWriteNothing) {
  const Json invoice = sale(100);
  const std::string payment = pay(invoice, 100, "2024-02-10");
  const Json other = sale(50);
  const std::string before = books_state();
  struct Case {
    std::string payment;
    Json date;
    std::string refusal;
  };
  // The second case has both a bad date and an unknown payment, and the date error must win. The
  // last case is one day before the payment of 2024-02-10.
  const std::vector<Case> cases = {
      // The date is checked before anything is loaded or written.
      {payment, "2025-02-30", "INVALID_INPUT Enter a valid date in YYYY-MM-DD format"},
      {"nope", "2025-02-30", "INVALID_INPUT Enter a valid date in YYYY-MM-DD format"},
      {payment, nullptr, "INVALID_INPUT " + std::string(core::kCheckFields)},
      {"nope", "2024-02-10", "INVALID_INPUT Payment not found"},
      {payment, "2024-02-09", "INVALID_INPUT The undo date cannot precede the payment"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("undoInvoicePayment", {c.payment, c.date}), c.refusal) << c.date.dump();
  }
  EXPECT_EQ(books_state(), before);

  // A locked period at the undo date is the journal's refusal; the payment stands.
  ok("setLockDate", {"2024-02-20"});
  // The first 13 characters are the error code, so the message is left unchecked. It is the undo
  // date that meets the lock: the 15th falls before the lock date of the 20th, while the 21st is
  // accepted just below for the same payment of the 10th.
  EXPECT_EQ(refusal("undoInvoicePayment", {payment, "2024-02-15"}).substr(0, 13), "PERIOD_LOCKED");
  EXPECT_EQ(books_state(), before);

  // On the payment's own date, and only once.
  ASSERT_TRUE(undo(payment, "2024-02-21"));
  EXPECT_EQ(refusal("undoInvoicePayment", {payment, "2024-02-21"}),
            "INVALID_INPUT This payment has already been undone");
  const std::string same_day = pay(other, 50, "2024-02-22");
  EXPECT_TRUE(undo(same_day, "2024-02-22"));
}

TEST_F(UndoPaymentTest, CreditTheCustomerHasSpentKeepsThePaymentUntilThatUseIsUndone) {
  const Json hundred = sale(100);
  const Json fifty = sale(50);
  // Paying 150 on an invoice of 100 leaves 50 as credit, which the next call spends in full on the
  // second invoice.
  const std::string overpaid = pay(hundred, 150);
  ok("applyCustomerCredit", {{{"invoiceId", fifty["id"]}, {"date", "2024-02-11"}, {"amount", 50}}});
  const std::string credit_use = newest_payment();
  const std::string before = books_state();
  // The payment put 150 on receivables and settled 100, so 50 of credit must be unused. None is
  // left, so the undo is refused.
  EXPECT_EQ(refusal("undoInvoicePayment", {overpaid, "2024-02-12"}),
            "INVALID_INPUT Part of this payment is credit the customer has already used. Undo "
            "that first");
  EXPECT_EQ(books_state(), before);

  // Undoing the use brings the credit back (a use puts nothing on the ledger
  // beyond what it settles, so it is never held itself).
  const auto use_undone = undo(credit_use, "2024-02-12");
  ASSERT_TRUE(use_undone) << use_undone.error().message;
  EXPECT_EQ((*use_undone)["status"], "issued");
  // The same undo that was refused now passes, because the 50 is back as unused credit.
  const auto undone = undo(overpaid, "2024-02-12");
  ASSERT_TRUE(undone) << undone.error().message;
  EXPECT_EQ((*undone)["status"], "issued");
  // With both undone, receivables hold the two open invoices again: 100 + 50 = 150.
  EXPECT_EQ(rows_text("SELECT COALESCE(SUM(l.amount),0) AS a FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id WHERE a.code='1100'"),
            "150");
}

TEST_F(UndoPaymentTest, AStatementLineMatchedToThePaymentIsReleased) {
  const Json invoice = sale(11'600, "Wanjiru Stores");
  const std::string bank_id = bank();
  // The statement and its line are inserted directly, without an import. The line's amount equals
  // the invoice total, so matching it pays the invoice in full.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO statements(id,money_account_id,source_file_name,"
                          "source_hash,period_start,period_end,currency,imported_at) "
                          "VALUES('st','" +
                              bank_id +
                              "','statement.csv','h','2024-02-10','2024-02-10','KES',"
                              "'2024-03-01T00:00:00Z')"));
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,"
                          "money_account_id,date,description,amount,status,imported_at) "
                          "VALUES('l1','st','fp','bank',?,'2024-02-10','MPESA INV-0001',11600,"
                          "'new','2024-03-01T00:00:00Z')",
                          {bank_id}));
  ok("matchStatementLine", {{{"lineId", "l1"}, {"invoiceId", invoice["id"]}}});
  ASSERT_EQ(rows_text("SELECT status AS a FROM statement_lines"), "posted");
  // Matching recorded the payment itself, so the newest payment is the one tied to the statement
  // line.
  const auto undone = undo(newest_payment(), "2024-02-10");
  ASSERT_TRUE(undone) << undone.error().message;
  EXPECT_EQ((*undone)["status"], "issued");
  // The line must be new again and belong to no confirmed group. Counting confirmed groups alone
  // lets a released group's rows remain without failing the test.
  EXPECT_EQ(rows_text("SELECT status AS a,(SELECT count(*) FROM match_items i JOIN match_groups "
                      "g ON g.id=i.group_id WHERE i.statement_line_id='l1' AND "
                      "g.status='confirmed') AS b FROM statement_lines"),
            "new 0");
}

}  // namespace
}  // namespace tavoro::db
