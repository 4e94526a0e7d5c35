/*
 * Tests customer credit through the same dispatch the commands are called by, and checks the
 * results in the stored rows as well as in the answers. Every test starts from the fixture's
 * overpaid invoice, whose 20 of surplus is the credit at stake. The two command tests first run a
 * table of refused inputs and check that no entry was added, then run one call that succeeds; that
 * order matters, because the success uses up the credit the refusals are measured against.
 */
#include "db/sales/payments/customer_credit.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

// A customer who paid 120 on 2024-02-10 for an invoice of 100 has 20 of credit
// from that day on; a second invoice of 50 and a third of 10 are open.
class CustomerCreditTest : public SalesTest {
 public:
  void SetUp() override {
    SalesTest::SetUp();
    // A liability account for the refund test, which shows that a refund may leave from something
    // other than a bank account.
    ASSERT_TRUE(call("createAccount",
                     R"([{"code":"2300","name":"Customer deposits","type":"liability"}])"));
    // The order of creation fixes the invoice numbers: the invoice of 50 comes second, and the
    // expected memos name it INV-0002.
    const core::Json overpaid = created(invoice_input({line(100, 0)}));
    contact_id = overpaid["contactId"];
    fifty = created(invoice_input({line(50, 0)}))["id"];
    ten = created(invoice_input({line(10, 0)}))["id"];
    // The payment row takes 100, what the invoice had left, while the receivables ledger takes all
    // 120. The difference is the credit.
    const core::Json payment = {
        {"date", "2024-02-10"}, {"moneyAccountId", account("1020")}, {"amount", 120}};
    const std::vector<core::Json> args = {overpaid["id"], payment};
    ASSERT_TRUE(dispatch(books(), "recordInvoicePayment", args));
    paid_invoice = overpaid["id"];
  }

  // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A
  // missing account is reported with its code and gives an empty id.
  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  core::Result<core::Json> one(std::string_view method, const core::Json& argument) {
    const std::vector<core::Json> args = {argument};
    return dispatch(books(), method, args);
  }

  // A call that goes through answers "done", so a case that should have been refused shows up as a
  // plain text mismatch.
  std::string error_of_call(std::string_view method, const core::Json& argument) {
    const auto answer = one(method, argument);
    return answer ? "done" : answer.error().message;
  }

  std::string contact_id;
  std::string paid_invoice;
  std::string fifty;
  std::string ten;
};

TEST_F(CustomerCreditTest, CreditIsWhatTheLedgerOwesBeyondOpenInvoicesFromTheDayItArose) {
  // Open invoices are 50 + 10 = 60 and the ledger holds 160 - 120 = 40, hence 20. On the 9th the
  // payment does not count yet: the first invoice is open for its full 100 and the ledger holds
  // the same 100, so nothing is left over.
  EXPECT_EQ(customer_credit_balance(books(), contact_id), 20);
  EXPECT_EQ(customer_credit(books(), contact_id), 20);
  EXPECT_EQ(customer_credit_at(books(), contact_id, "2024-02-10"), 20);
  EXPECT_EQ(customer_credit_at(books(), contact_id, "2024-02-09"), 0);
  // An opening balance the customer owes beyond their invoices leaves no credit.
  ASSERT_TRUE(call("createAccount", R"([{"code":"3000","name":"Capital","type":"equity"}])"));
  EntryDraft opening;
  opening.date = "2024-02-12";
  opening.memo = "Owed from before";
  // The contact on the receivables line is what brings the 70 into this customer's ledger: 40
  // becomes 110, and 60 - 110 is -50.
  opening.lines = {{account("1100"), 70, std::nullopt, contact_id, {}},
                   {account("3000"), -70, std::nullopt, std::nullopt, {}}};
  ASSERT_TRUE(post_entry(books(), opening));
  EXPECT_EQ(customer_credit_balance(books(), contact_id), -50);
  EXPECT_EQ(customer_credit(books(), contact_id), 0);
}

TEST_F(CustomerCreditTest, ApplyingCreditPaysAnInvoiceOutOfIt) {
  // Leaves the amount out, so these calls ask for the default.
  const auto apply = [](const std::string& invoice_id, std::string_view date) {
    return core::Json{{"invoiceId", invoice_id}, {"date", date}};
  };
  const auto apply_amount = [&apply](const std::string& invoice_id, core::Amount amount) {
    core::Json input = apply(invoice_id, "2024-02-15");
    input["amount"] = amount;
    return input;
  };
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");
  struct Case {
    const char* name;
    core::Json input;
    std::string error;
  };
  // The figures are chosen to trip one check each: 21 is within the 50 left but over the credit of
  // 20, while 15 is within the credit but over the 10 left.
  const std::vector<Case> cases = {
      {"unknown key",
       {{"invoiceId", fifty}, {"date", "2024-02-15"}, {"memo", "x"}},
       std::string(core::kCheckFields)},
      {"unknown invoice", apply("inv-x", "2024-02-15"), "Invoice not found"},
      {"paid invoice", apply(paid_invoice, "2024-02-15"), "This invoice has nothing left to pay"},
      {"zero", apply_amount(fifty, 0), "Enter an amount greater than zero"},
      {"more than the credit", apply_amount(fifty, 21),
       "That is more credit than the customer has"},
      {"more than is left", apply_amount(ten, 15), "That is more than is left on the invoice"},
      {"before the invoice", apply(fifty, "2024-01-31"),
       "Credit cannot be used before the invoice date"},
      {"before the credit arose", apply(fifty, "2024-02-09"),
       "The customer did not have that much credit on that date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of_call("applyCustomerCredit", c.input), c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries);

  // The 10th is the first day the credit exists, so this also tests the edge of the dated check.
  // With no amount given, the smaller of 50 and 20 is used.
  const auto applied = one("applyCustomerCredit", apply(fifty, "2024-02-10"));
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_EQ((*applied)["amountPaid"], 20);
  EXPECT_EQ((*applied)["status"], "partially_paid");
  EXPECT_EQ((*applied)["outstanding"], 30);
  EXPECT_EQ(customer_credit(books(), contact_id), 0);
  const auto entry = query_scalar(
      db(), "SELECT entry_id FROM invoice_payments WHERE invoice_id=? AND reference='Credit'",
      {fifty});
  ASSERT_TRUE(entry && std::holds_alternative<std::string>(*entry));
  // Two opposite lines on the same account: the entry changes nothing in the ledger's total, and
  // the payment row alone brings the invoice down to 30.
  EXPECT_EQ(
      entry_lines(std::get<std::string>(*entry)),
      "1100 20 Credit used on INV-0002 contact -; 1100 -20 Credit used on INV-0002 contact -");
  EXPECT_EQ(rows_text("SELECT a.code FROM invoice_payments p JOIN accounts a ON "
                      "a.id=p.money_account_id WHERE p.reference='Credit'"),
            "1100");
  EXPECT_EQ(
      rows_text("SELECT json_extract(detail,'$.invoice') AS a,json_extract(detail,'$.amount') "
                "AS b FROM audit_log WHERE action='customer.credit_applied'"),
      "INV-0002 20");
  // The invoice of 10 is still open, so the refusal comes from the credit being used up.
  EXPECT_EQ(error_of_call("applyCustomerCredit", apply(ten, "2024-02-15")),
            "This customer has no credit to use");
}

TEST_F(CustomerCreditTest, ARefundLeavesFromABalanceSheetAccountThatIsNotReceivables) {
  const auto refund = [&](std::string_view code, core::Amount amount,
                          std::string_view date = "2024-02-15") {
    return core::Json{{"contactId", contact_id},
                      {"moneyAccountId", account(code)},
                      {"date", date},
                      {"amount", amount}};
  };
  core::Json long_reference = refund("1020", 20);
  // One byte over the 256 allowed.
  long_reference["reference"] = std::string(257, 'r');
  core::Json unknown_contact = refund("1020", 20);
  unknown_contact["contactId"] = "c-x";
  const std::string wrong_account = "Choose the account the refund is paid from";
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");
  struct Case {
    const char* name;
    core::Json input;
    std::string error;
  };
  // Account 1100 is refused for its role, 4000 and 6900 for their types. Each of the three asks
  // for 20 on a day when 20 is held, so the credit checks pass first.
  const std::vector<Case> cases = {
      {"zero", refund("1020", 0), "Enter an amount greater than zero"},
      {"unknown contact", unknown_contact, "Contact not found"},
      {"more than the credit", refund("1020", 21), "That is more credit than the customer has"},
      {"before the credit arose", refund("1020", 20, "2024-02-09"),
       "The customer did not have that much credit on that date"},
      {"from income", refund("4000", 20), wrong_account},
      {"from an expense", refund("6900", 20), wrong_account},
      {"from receivables", refund("1100", 20), wrong_account},
      {"long reference", long_reference, std::string(core::kTextTooLong)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of_call("refundCustomerCredit", c.input), c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries);

  core::Json from_liability = refund("2300", 20);
  // The spaces around the reference must be gone from the stored one.
  from_liability["reference"] = " R-7 ";
  const auto entry = one("refundCustomerCredit", from_liability);
  ASSERT_TRUE(entry) << entry.error().message;
  EXPECT_EQ((*entry)["memo"], "Refund to Example Traders");
  EXPECT_EQ((*entry)["sourceRef"], "R-7");
  // Only the receivables line names the contact. It raises the ledger from 40 to 60, level with
  // the open invoices, so the credit is 0.
  EXPECT_EQ(entry_lines((*entry)["id"].get<std::string>()),
            "1100 20 Credit refunded contact -; 2300 -20 - - -");
  EXPECT_EQ(customer_credit(books(), contact_id), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='customer.credit_refunded' AND "
                  "json_extract(detail,'$.amount')=20"),
            1);
}

// Credit used carries no dimensions of its own, so it lands on the book's default
// branch, A, and comes off what A still owes: the payment then clears 40 on each,
// which leaves each branch's receivables even.
TEST_F(CustomerCreditTest, APaymentAfterCreditUsedClearsWhatEachBranchStillOwes) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  // Receivables start at 60 on A and 40 on B; the credit of 20 takes A down to 40.
  core::Json on_a = line(60, 0);
  on_a["dims"] = {{"branch", a}};
  core::Json on_b = line(40, 0);
  on_b["dims"] = {{"branch", b}};
  const std::string id = created(invoice_input({on_a, on_b}))["id"];
  ASSERT_TRUE(one("applyCustomerCredit", {{"invoiceId", id}, {"date", "2024-02-15"}}));
  // No amount is given, so the payment is for all that is left: 100 - 20 = 80.
  const core::Json rest = {{"date", "2024-02-16"}, {"moneyAccountId", account("1020")}};
  const std::vector<core::Json> args = {id, rest};
  const auto paid = dispatch(books(), "recordInvoicePayment", args);
  ASSERT_TRUE(paid) << paid.error().message;
  EXPECT_EQ((*paid)["status"], "paid");
  EXPECT_EQ((*paid)["amountPaid"], 100);
  // Line order is part of what is checked: each branch has its money line and then its receivables
  // line, with A before B.
  EXPECT_EQ(
      rows_text("SELECT (SELECT code FROM dimensions WHERE id=l.branch_id) AS a,l.amount AS b "
                "FROM invoice_payments p JOIN entry_lines l ON l.entry_id=p.entry_id "
                "WHERE p.invoice_id=? AND p.date='2024-02-16' ORDER BY l.line_no",
                {id}),
      "A 40; A -40; B 40; B -40");
}

}  // namespace
}  // namespace tavoro::db
