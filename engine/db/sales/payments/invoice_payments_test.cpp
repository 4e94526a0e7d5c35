/*
 * Checks how a payment changes an invoice, its journal entry and the customer's credit, against a
 * real book that the fixture sets up for the test. Payments enter by two routes: the
 * recordInvoicePayment command with JSON, as a person would send it, and the C++ functions, which
 * also take a bank fee and withheld VAT and accept more kinds of account. Results are read back
 * with SQL as short text, so an expected string shows accounts, amounts and line order together.
 * Tests that refuse input also count rows afterwards, to prove that nothing stayed behind.
 */
#include "db/sales/payments/invoice_payments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/payments/customer_credit.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

// Adds two accounts to the sales fixture and wraps the payment command, so a test can pay an
// invoice in one call and then look up the entry it produced.
class InvoicePaymentTest : public SalesTest {
 public:
  // The base setup has to run first, because the accounts below are created through commands on
  // the book it opens.
  void SetUp() override {
    SalesTest::SetUp();
    // A balance-sheet account with no role: the command must refuse it as a place for money, while
    // the direct C++ call accepts it.
    ASSERT_TRUE(call("createAccount",
                     R"([{"code":"2300","name":"Customer deposits","type":"liability"}])"));
    // Archived from the start, so the refusal for an archived account can be reached without a
    // further command.
    ASSERT_TRUE(call("createAccount",
                     R"([{"code":"1030","name":"Old till","type":"asset","archived":true}])"));
  }

  // Account ids are looked up by code because the payment input takes an id. An unknown code fails
  // the test and gives an empty string, so the test carries on to its next check.
  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // Goes through the dispatcher, so reading the JSON and the command's narrower choice of money
  // accounts are tested too. The raw result is returned for tests that expect a refusal.
  core::Result<core::Json> pay(const core::Json& invoice_id, const core::Json& input) {
    const std::vector<core::Json> args = {invoice_id, input};
    return dispatch(books(), "recordInvoicePayment", args);
  }

  // For payments that must succeed: a refusal is reported with its message and a null value comes
  // back in place of the invoice.
  core::Json paid(const core::Json& invoice_id, const core::Json& input) {
    const auto invoice = pay(invoice_id, input);
    EXPECT_TRUE(invoice) << invoice.error().message;
    return invoice ? *invoice : core::Json();
  }

  // Builds a payment into account 1020 with an explicit amount. The default date is later than the
  // 2024-02-01 issue date that the fixture's invoices carry.
  core::Json into_bank(core::Amount amount, std::string_view date = "2024-02-10") {
    return {{"date", date}, {"moneyAccountId", account("1020")}, {"amount", amount}};
  }

  // The newest payment is the one with the highest rowid, so this must be called before another
  // payment is made on the same invoice. Dates would not do, since several payments here share
  // one.
  std::string last_payment_entry(const std::string& invoice_id) {
    const auto id = query_scalar(
        db(), "SELECT entry_id FROM invoice_payments WHERE invoice_id=? ORDER BY rowid DESC",
        {invoice_id});
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // The receivables lines of the entry as "<branch code> <amount>".
  std::string receivables_by_branch(const std::string& entry_id) {
    // Amounts are negative because a payment credits receivables. Ordering by line number makes
    // the expected text also fix the order in which the branches are posted.
    return rows_text(
        "SELECT (SELECT code FROM dimensions WHERE id=l.branch_id) AS a,l.amount AS b "
        "FROM entry_lines l JOIN accounts ac ON ac.id=l.account_id "
        "WHERE l.entry_id=? AND ac.role='receivables' ORDER BY l.line_no",
        {entry_id});
  }
};

// The two halves differ in what reaches the bank. A fee lowers the bank line but not what the
// customer has paid; an overpayment raises the bank and receivables lines but not the invoice's
// paid amount.
TEST_F(InvoicePaymentTest, AFeeComesOffTheMoneyAndAnOverpaymentStaysAsCredit) {
  // 10,000 net and 1,600 VAT.
  const core::Json first = created(invoice_input({line(10'000)}));
  const auto invoice = get_invoice(books(), first["id"].get<std::string>());
  ASSERT_TRUE(invoice);
  const InvoicePaymentInput input{"2024-02-10", account("1020"), 11'600, std::nullopt,
                                  std::nullopt};
  // Called directly because the command's input has no fee. Of 11,600 paid, 11,550 reaches the
  // bank and 50 goes to the fee account, yet the receivable is cleared by the full 11,600.
  const auto recorded = record_invoice_payment(books(), *invoice, input, 50);
  ASSERT_TRUE(recorded) << recorded.error().message;
  EXPECT_EQ(entry_lines(recorded->entry.meta.id),
            "1020 11550 - - -; 6900 50 Fee deducted by the bank - -; 1100 -11600 - contact -");
  EXPECT_EQ(recorded->invoice.status, InvoiceStatus::Paid);
  EXPECT_EQ(recorded->invoice.amount_paid, 11'600);
  EXPECT_EQ(rows_text("SELECT e.memo,e.source,e.source_ref FROM entries e WHERE e.id=?",
                      {recorded->entry.meta.id}),
            "Payment for INV-0001 \xE2\x80\x94 Example Traders payment INV-0001");

  const core::Json second = created(invoice_input({line(10'000)}));
  // 12,000 against 11,600 owed leaves 400 over. The entry carries all 12,000, while the payment
  // row and amountPaid stop at 11,600, so outstanding is 0 and not negative.
  const core::Json after = paid(second["id"], into_bank(12'000));
  EXPECT_EQ(after["status"], "paid");
  EXPECT_EQ(after["amountPaid"], 11'600);
  EXPECT_EQ(after["outstanding"], 0);
  const std::string second_id = second["id"];
  EXPECT_EQ(entry_lines(last_payment_entry(second_id)),
            "1020 12000 - - -; 1100 -12000 - contact -");
  EXPECT_EQ(rows_text("SELECT amount FROM invoice_payments WHERE invoice_id=?", {second_id}),
            "11600");
  // The excess does not appear on the payment row, so the audit record is checked for the invoice
  // number and the 400 left as credit.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.number') AS a,"
                      "json_extract(detail,'$.credit') AS b FROM audit_log "
                      "WHERE action='invoice.overpaid'"),
            "INV-0002 400");
  EXPECT_EQ(customer_credit(books(), second["contactId"].get<std::string>()), 400);
}

// Splits must add up to the exact payment even when the shares are not whole. A third of 1,000 is
// 333.33, so one branch takes the spare unit: 334, 333, 333. For 100 at two to one, 66.67 and
// 33.33 become 67 and 33.
TEST_F(InvoicePaymentTest, PaymentsSplitOverWhatEachBranchStillOwes) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  const std::string c = branch("C");
  // The VAT argument is zero, so the line's amount is also what the branch owes and the expected
  // shares can be worked out directly from it.
  const auto on = [](const std::string& branch_id, std::int64_t gross) {
    core::Json json = line(gross, 0);
    json["dims"] = {{"branch", branch_id}};
    return json;
  };
  struct Case {
    const char* name;
    core::Json lines;
    std::vector<core::Amount> payments;
    std::vector<const char*> receivables;  // of each payment, by branch
  };
  // In the last case 8,000 clears 4,800 and 3,200, leaving 1,200 and 800. The next 4,000 settles
  // those and spreads the other 2,000 as 1,200 and 800, which gives 2,400 and 1,600.
  const std::vector<Case> cases = {
      {"6,000 and 4,000 paid in halves",
       {on(a, 6'000), on(b, 4'000)},
       {5'000, 5'000},
       {"A -3000; B -2000", "A -3000; B -2000"}},
      {"equal thirds",
       {on(a, 1'000), on(b, 1'000), on(c, 1'000)},
       {1'000},
       {"A -334; B -333; C -333"}},
      {"two to one", {on(a, 2'000), on(b, 1'000)}, {100}, {"A -67; B -33"}},
      // What is left is 1,200 and 800; the 2,000 beyond it goes 6:4 like the invoice.
      {"an overpayment after a part payment",
       {on(a, 6'000), on(b, 4'000)},
       {8'000, 4'000},
       {"A -4800; B -3200", "A -2400; B -1600"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const core::Json invoice = created(invoice_input(each.lines));
    const std::string id = invoice["id"];
    for (std::size_t i = 0; i < each.payments.size(); ++i) {
      paid(id, into_bank(each.payments[i]));
      // Checked after each payment and not at the end, because the lookup sees just the newest one
      // and later splits depend on what earlier ones left.
      EXPECT_EQ(receivables_by_branch(last_payment_entry(id)), each.receivables[i]);
    }
  }
}

// The smallest payment, 1, must move the invoice to partially_paid without rounding away. The
// second input has no amount, so it has to take the remaining 999 and not the original 1,000.
TEST_F(InvoicePaymentTest, AnAbsentAmountPaysWhatIsOutstandingAndOneUnitPaysPart) {
  const core::Json invoice = created(invoice_input({line(1'000, 0)}));
  const core::Json part = paid(invoice["id"], into_bank(1));
  EXPECT_EQ(part["status"], "partially_paid");
  EXPECT_EQ(part["amountPaid"], 1);
  EXPECT_EQ(part["outstanding"], 999);
  const core::Json rest =
      paid(invoice["id"], {{"date", "2024-02-11"}, {"moneyAccountId", account("1000")}});
  EXPECT_EQ(rest["status"], "paid");
  EXPECT_EQ(rest["amountPaid"], 1'000);
  // The array form of the input, in key order.
  const core::Json other = created(invoice_input({line(500, 0)}));
  // The values stand for date, money account, amount, reference and externalRef. The null in last
  // place means no externalRef.
  EXPECT_EQ(paid(other["id"], {"2024-02-10", account("1020"), 200, "EFT 1", nullptr})["amountPaid"],
            200);
}

// Runs every refusal against a few prepared invoices and compares row counts at the end, so a case
// that wrote something before failing would show up.
TEST_F(InvoicePaymentTest, RefusalsWriteNothing) {
  const core::Json issued = created(invoice_input({line(1'000)}));
  core::Json draft_input = invoice_input({line(1'000)});
  draft_input["draft"] = true;
  const core::Json draft = created(draft_input);
  // Credited in full while still issued.
  const core::Json nothing_left = created(invoice_input({line(1'000)}));
  // Set by SQL so that the status stays issued while nothing is owed. The refusal must therefore
  // come from the amount left, not from the status.
  ASSERT_TRUE(sql_execute(db(), "UPDATE invoices SET credited=total WHERE id=?",
                          {nothing_left["id"].get<std::string>()}));
  const core::Json settled = created(invoice_input({line(1'000)}));
  paid(settled["id"], into_bank(1'160));
  // Counted after all the setup, including the payment that settles one invoice, so a later
  // difference can come only from the refused cases.
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");

  // Leaves the amount out, which means the whole outstanding sum. The account cases therefore
  // carry a valid amount and fail because of the account.
  const auto to = [&](std::string_view code) {
    return core::Json{{"date", "2024-02-10"}, {"moneyAccountId", account(code)}};
  };
  const core::Json bank = to("1020");
  // Works on a copy, so one case's changed or added key does not leak into the next.
  const auto with = [&bank](std::string_view key, core::Json value) {
    core::Json input = bank;
    input[std::string(key)] = std::move(value);
    return input;
  };
  const std::string not_payable =
      "This invoice is a draft or already paid or void. Issue a draft before recording payments";
  struct Case {
    const char* name;
    core::Json invoice_id;
    core::Json input;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unknown key", issued["id"], with("fee", 5), std::string(core::kCheckFields)},
      {"no money account", issued["id"], {{"date", "2024-02-10"}}, std::string(core::kCheckFields)},
      {"bad externalRef", issued["id"], with("externalRef", "a b"),
       "externalRef is 1 to 100 letters, digits or - _ . / : #"},
      {"unknown invoice", "inv-x", bank, "Invoice not found"},
      {"draft", draft["id"], bank, not_payable},
      {"paid", settled["id"], bank, not_payable},
      {"nothing left", nothing_left["id"], with("amount", 5), not_payable},
      {"zero", issued["id"], with("amount", 0), "Enter a payment amount greater than zero"},
      {"negative", issued["id"], with("amount", -5), "Enter a payment amount greater than zero"},
      // As customer credit the rest would leave the book's totals past the safe range.
      {"the largest amount", issued["id"], with("amount", core::kMaxSafeAmount),
       std::string(core::unsafe_amount().message)},
      {"unknown account", issued["id"], with("moneyAccountId", "acc-x"), "Account not found"},
      {"archived account", issued["id"], to("1030"), "This account is archived"},
      {"receivables as money account", issued["id"], to("1100"),
       std::string(kCannotReceivePayments)},
      {"sales account", issued["id"], to("4000"), std::string(kCannotReceivePayments)},
      {"liability without a money role", issued["id"], to("2300"),
       std::string(kCannotReceivePayments)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = pay(c.invoice_id, c.input);
    EXPECT_EQ(answer ? "paid" : answer.error().message, c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries);
  // The one row is the payment that settled an invoice during setup.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_payments"), 1);
  // The two are the untouched invoice and the fully credited one; the draft and the paid invoice
  // have other statuses.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE status='issued'"), 2);
}

TEST_F(InvoicePaymentTest, TheServicesTakeAnyBalanceSheetAccountAndAFeeBelowTheAmount) {
  const core::Json created_invoice = created(invoice_input({line(1'000, 0)}));
  const auto invoice = get_invoice(books(), created_invoice["id"].get<std::string>());
  ASSERT_TRUE(invoice);
  // Uses the default account rule of the C++ function, which is wider than the command's. The same
  // invoice value serves all calls because the refused ones leave the stored invoice unchanged.
  const auto pay_with_fee = [&](std::string_view code, core::Amount fee) {
    const InvoicePaymentInput input{"2024-02-10", account(code), 100, std::nullopt, std::nullopt};
    return record_invoice_payment(books(), *invoice, input, fee);
  };
  struct Case {
    const char* name;
    const char* code;
    core::Amount fee;
    const char* error;  // empty when recorded
  };
  // The fee must be at least 0 and below the amount, here 100. The expense account shows that the
  // wider rule still stops at balance-sheet accounts.
  const std::vector<Case> refused = {
      {"fee equal to the amount", "1020", 100, "Check the payment fee"},
      {"negative fee", "1020", -1, "Check the payment fee"},
      {"expense account", "6900", 0, "This account cannot receive payments"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const auto answer = pay_with_fee(c.code, c.fee);
    EXPECT_EQ(answer ? "recorded" : answer.error().message, c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_payments"), 0);

  // A fee of 99 on 100 is the largest allowed and leaves 1 for the money account. Account 2300,
  // which the command refuses, is accepted here.
  const auto one_left = pay_with_fee("2300", 99);
  ASSERT_TRUE(one_left) << one_left.error().message;
  EXPECT_EQ(entry_lines(one_left->entry.meta.id),
            "2300 1 - - -; 6900 99 Fee deducted by the bank - -; 1100 -100 - contact -");
}

// Withheld VAT and the fee are split 3 to 1 like the receivable: 60 and 20, 15 and 5. Each
// branch's bank line is its receivable less both, so A gets 3,480 - 60 - 15 = 3,405 and B gets
// 1,160 - 20 - 5 = 1,135.
TEST_F(InvoicePaymentTest, VatTheCustomerWithheldIsSplitLikeTheReceivable) {
  // Withheld VAT is posted to this account, so it is created before the payment is recorded.
  ASSERT_TRUE(call("createAccount", R"([{"code":"1150","name":"VAT withheld by customers",)"
                                    R"("type":"asset","role":"vatWithheldByCustomers"}])"));
  const std::string a = branch("A");
  const std::string b = branch("B");
  core::Json on_a = line(3'000);
  on_a["dims"] = {{"branch", a}};
  core::Json on_b = line(1'000);
  on_b["dims"] = {{"branch", b}};
  // 4,640 over A (3,480) and B (1,160); 80 withheld, 20 fee.
  const core::Json created_invoice = created(invoice_input({on_a, on_b}));
  const auto invoice = get_invoice(books(), created_invoice["id"].get<std::string>());
  ASSERT_TRUE(invoice);
  const InvoicePaymentInput input{"2024-02-10", account("1020"), 4'640, std::nullopt, std::nullopt};
  // With the fee of 20, this comes to 4,641, one more than the payment of 4,640. The refusal
  // writes nothing, so the same invoice value can be paid next.
  const auto too_much = record_invoice_payment_with_fee(books(), *invoice, input, 20, 4'621);
  ASSERT_FALSE(too_much);
  EXPECT_EQ(too_much.error().message, "Check the VAT withheld");
  const auto recorded = record_invoice_payment_with_fee(books(), *invoice, input, 20, 80);
  ASSERT_TRUE(recorded) << recorded.error().message;
  EXPECT_EQ(entry_lines(recorded->entry.meta.id),
            "1150 60 VAT withheld by customer contact A; 1020 3405 - - A; "
            "6900 15 Fee deducted by the bank - A; 1100 -3480 - contact A; "
            "1150 20 VAT withheld by customer contact B; 1020 1135 - - B; "
            "6900 5 Fee deducted by the bank - B; 1100 -1160 - contact B");
  EXPECT_EQ(recorded->invoice.status, InvoiceStatus::Paid);
}

// The invoice a payment hands back is built from the one it read, not read
// again: it must match the stored row, while still owed and overdue and once
// paid in full.
TEST_F(InvoicePaymentTest, TheInvoiceAPaymentAnswersIsTheOneStored) {
  const core::Json created_invoice = created(invoice_input({line(1'000, 0)}));
  const std::string id = created_invoice["id"].get<std::string>();
  for (const core::Amount amount : {300, 700}) {
    // Read anew in each round, because the second payment must start from the invoice as the first
    // one left it, with 700 still owed.
    const auto before = get_invoice(books(), id);
    ASSERT_TRUE(before);
    const InvoicePaymentInput input{"2024-03-10", account("1020"), amount, std::nullopt,
                                    std::nullopt};
    const auto recorded = record_invoice_payment(books(), *before, input, 0);
    ASSERT_TRUE(recorded) << recorded.error().message;
    const auto stored = get_invoice(books(), id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(serialize_invoice(recorded->invoice), serialize_invoice(*stored)) << amount;
  }
  const auto settled = get_invoice(books(), id);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->status, InvoiceStatus::Paid);
}

// An externalRef makes a payment repeatable: sending it again with the same details gives back the
// same answer and writes nothing, so amountPaid stays 400 and does not become 800. The same ref
// with other details is an error.
TEST_F(InvoicePaymentTest, ARepeatedExternalRefAnswersTheFirstPaymentsInvoice) {
  const core::Json first = created(invoice_input({line(1'000, 0)}));
  const core::Json second = created(invoice_input({line(1'000, 0)}));
  core::Json input = into_bank(400);
  input["externalRef"] = "mpesa:QX1";
  const core::Json answered = paid(first["id"], input);
  EXPECT_EQ(answered["amountPaid"], 400);
  EXPECT_EQ(paid(first["id"], input), answered);
  // The same payment in array form must count as a repeat, with null for the reference standing
  // for the key that the object form leaves out.
  const core::Json as_array = {input["date"], input["moneyAccountId"], 400, nullptr, "mpesa:QX1"};
  EXPECT_EQ(paid(first["id"], as_array), answered);
  // The payment's id follows from its externalRef, so asking for an id with that ref gives the one
  // already stored.
  EXPECT_EQ(rows_text("SELECT id AS a,external_ref AS b FROM invoice_payments"),
            *new_document_id(books(), "payment", std::string("mpesa:QX1")) + " mpesa:QX1");

  // A ref is tied to both amount and invoice. Changing either one must be refused, even though the
  // second invoice has no payment of its own.
  core::Json more = input;
  more["amount"] = 500;
  const auto other_amount = pay(first["id"], more);
  ASSERT_FALSE(other_amount);
  EXPECT_EQ(other_amount.error().message, kPaymentRefTaken);
  const auto other_invoice = pay(second["id"], input);
  ASSERT_FALSE(other_invoice);
  EXPECT_EQ(other_invoice.error().message, kPaymentRefTaken);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_payments"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE source='payment'"), 1);
}

// An invoice created with paidNow is issued and paid in one command. The payment takes the issue
// date and the full 1,160 including VAT, and the spaces around the reference are trimmed.
TEST_F(InvoicePaymentTest, PaidNowPaysTheWholeInvoiceOnItsIssueDate) {
  core::Json input = invoice_input({line(1'000)});
  input.erase("customerName");
  input["paidNow"] = {{"moneyAccountId", account("1000")}, {"reference", "  till 4 "}};
  const core::Json invoice = created(input);
  EXPECT_EQ(invoice["customerName"], "Walk-in customer");
  EXPECT_EQ(invoice["status"], "paid");
  EXPECT_EQ(invoice["amountPaid"], 1'160);
  EXPECT_EQ(rows_text("SELECT amount,date,reference FROM invoice_payments"),
            "1160 2024-02-01 till 4");

  // A sales account cannot take the money, and the refusal must undo the invoice as well. The
  // counts stay at one invoice and two entries, its issue and its payment, all from the first
  // call.
  input["paidNow"]["moneyAccountId"] = account("4000");
  EXPECT_EQ(error_of(input), kCannotReceivePayments);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 2);
}

}  // namespace
}  // namespace tavoro::db
