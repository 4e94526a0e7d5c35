/*
 * Exercises the statementActivity call, which lists a customer's invoices, payments, credits and
 * adjustments, against books built up through the same dispatch layer. A test makes its documents
 * with the fixture's helpers, reads the activity back as JSON and compares it with short texts
 * made by brief(), so the order of the rows is checked along with their values. States that are
 * awkward to reach through commands, such as signed outbox rows, are written with SQL. The last
 * test calls the C++ builders directly and holds the one-pass split by branch to the result of
 * reading one column at a time.
 */
#include "db/sales/statements/customer_statement.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::SalesTest;

class StatementActivityTest : public SalesTest {
 public:
  // The base SetUp has to run first, because the account is added to the company it creates. A
  // fatal failure here keeps the test body from running.
  void SetUp() override {
    SalesTest::SetUp();
    ASSERT_TRUE(call("createAccount",
                     R"([{"code":"2300","name":"Customer deposits","type":"liability"}])"));
  }

  // Gives an empty string when the query fails, finds no row or finds something other than text,
  // and fails no expectation itself.
  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // An issued invoice of the amount (no VAT) for the customer, on the date.
  Json invoice(std::int64_t amount, std::string_view customer = "Example Traders",
               std::string_view date = "2024-02-01") {
    // A rate of 0 keeps the total equal to the amount, so invoice(1'000) shows as 1000 in the
    // lists. Invoices under one customer name land on one contact, which the credit tests rely on
    // to spend the credit from one invoice on another.
    Json input = invoice_input({line(amount, 0)});
    input["customerName"] = customer;
    input["issueDate"] = date;
    input["dueDate"] = date;
    return created(input);
  }

  // Runs a command that has to succeed. The expectation is not fatal: after a refusal the test
  // goes on with a null Json, so the first failure reported is the one to look at.
  Json one(std::string_view method, const std::vector<Json>& args) {
    const auto answer = dispatch(books(), method, args);
    EXPECT_TRUE(answer) << method << ": " << answer.error().message;
    return answer ? *answer : Json();
  }

  void pay(const Json& invoice, std::int64_t amount, std::string_view date = "2024-02-10") {
    // The money lands in 1020, the chart's bank account. The reference is the same for each
    // payment, which is why "EFT 7" recurs in the expected texts.
    one("recordInvoicePayment", {invoice["id"],
                                 {{"date", date},
                                  {"moneyAccountId", account("1020")},
                                  {"amount", amount},
                                  {"reference", "EFT 7"}}});
  }

  // With no arguments the call covers all customers. Options go in the second place, so a test
  // that wants only those passes nullptr first.
  Json activity(std::vector<Json> args = {}) { return one("statementActivity", args); }

  // The list as "<key>=<value> ..." per item, items joined by "; ".
  static std::string brief(const Json& list, std::vector<std::string> keys) {
    std::string text;
    for (const Json& item : list) {
      if (!text.empty()) text += "; ";
      std::string cells;
      for (const std::string& key : keys) {
        if (!cells.empty()) cells += " ";
        // at() throws on a missing key, so a field dropped from the answer fails the test instead
        // of reading as blank.
        const Json& value = item.at(key);
        // Strings go in without quotes and other values as JSON text. An empty string adds nothing
        // after its separator, so a last cell that is empty leaves a trailing space, as in "116 ".
        cells += value.is_string() ? value.get<std::string>() : value.dump();
      }
      text += cells;
    }
    return text;
  }

  // Writes a credit note straight into the outbox. The amounts are fixed at 100 plus 16 of tax, so
  // a listed one shows as 116, and seq also builds the id and ref, so it must differ between calls
  // within a test. An empty error_code is stored as NULL.
  void signed_credit(const Json& invoice, int seq, std::string_view state, std::string payload,
                     std::string signature, std::string_view error_code = "") {
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,original_ref,seq,state,payload_json,"
        "subtotal,tax,error_code,signed_json,created_at,updated_at) VALUES(?,?,'credit_note',?,"
        "'S-1',?,?,?,100,16,?,?,'2025-01-01T00:00:00Z','2025-01-01T00:00:00Z')",
        {"ob-" + std::to_string(seq), "CN-REF-" + std::to_string(seq),
         invoice["id"].get<std::string>(), std::int64_t{seq}, std::string(state),
         std::move(payload), error_code.empty() ? SqlValue() : SqlValue(std::string(error_code)),
         std::move(signature)}));
  }
};

// Invoices come out by issue date and payments by their own date: the 300 paid on 2024-02-06
// precedes the 400 paid on 2024-02-10, although it was recorded later.
TEST_F(StatementActivityTest, InvoicesAndPaymentsComeFromTheReceivablesLines) {
  const Json sold = invoice(1'000);
  pay(sold, 400);
  // A draft has no entry and is left out; a paid invoice stays.
  Json draft = invoice_input({line(700, 0)});
  draft["draft"] = true;
  created(draft);
  const Json settled = invoice(300, "Example Traders", "2024-02-05");
  pay(settled, 300, "2024-02-06");

  const Json whole = activity();
  // The draft took INV-0002, hence the gap in the numbers. 400 paid of 1000 leaves the first
  // invoice partially_paid.
  EXPECT_EQ(brief(whole["invoices"], {"number", "issueDate", "dueDate", "total", "status"}),
            "INV-0001 2024-02-01 2024-02-01 1000 partially_paid; "
            "INV-0003 2024-02-05 2024-02-05 300 paid");
  EXPECT_EQ(brief(whole["payments"], {"invoiceNumber", "date", "amount", "reference"}),
            "INV-0003 2024-02-06 300 EFT 7; INV-0001 2024-02-10 400 EFT 7");
  EXPECT_EQ(whole["credits"], Json::array());
  EXPECT_EQ(whole["adjustments"], Json::array());
  // The list is present but empty when no split by dimension is asked for.
  EXPECT_EQ(whole["columns"], Json::array());
  EXPECT_EQ(whole["invoices"][0]["contactId"], sold["contactId"]);
  EXPECT_EQ(whole["payments"][1]["invoiceId"], sold["id"]);
}

TEST_F(StatementActivityTest, UndonePaymentsVoidInvoicesAndReversedCreditNotesAreLeftOut) {
  const Json undone = invoice(500);
  pay(undone, 200);
  const Json voided = invoice(600);
  // This payment is never reversed below, so its absence at the end can only come from its invoice
  // being void.
  pay(voided, 100);
  const Json kept = invoice(900);
  const Json note = one("createCreditNote", {Json{{"invoiceId", kept["id"]},
                                                  {"date", "2024-02-12"},
                                                  {"reason", "Returned"},
                                                  {"lines",
                                                   {{{"invoiceLine", 0},
                                                     {"description", "Maize flour"},
                                                     {"quantity", 1},
                                                     {"unitPrice", 150},
                                                     {"taxRateBps", 0}}}}}});
  // Checked before the rows are changed, so that the empty list afterwards is known to come from
  // the change and not from a note that was never listed.
  EXPECT_EQ(brief(activity()["credits"], {"invoiceNumber", "date", "amount", "number"}),
            "INV-0003 2024-02-12 150 CN-0001");

  // What undoing and voiding leave behind, written as rows: the payment's
  // reversal, the void status, the credit note's entry no longer live.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE invoice_payments SET reversal_entry_id=entry_id WHERE "
                          "invoice_id=?",
                          {undone["id"].get<std::string>()}));
  ASSERT_TRUE(sql_execute(db(), "UPDATE invoices SET status='void' WHERE id=?",
                          {voided["id"].get<std::string>()}));
  ASSERT_TRUE(sql_execute(db(), "UPDATE entry_state SET live=0 WHERE entry_id=?",
                          {note["entryId"].get<std::string>()}));
  const Json after = activity();
  // The invoice whose payment was undone and the one whose credit note was reversed both stay;
  // only the void one goes.
  EXPECT_EQ(brief(after["invoices"], {"number"}), "INV-0001; INV-0003");
  EXPECT_EQ(after["payments"], Json::array());
  EXPECT_EQ(after["credits"], Json::array());
}

// The counterpart of the test above: the same outcome reached through undoInvoicePayment and
// voidInvoice, so it also covers the rows those commands really write.
TEST_F(StatementActivityTest, APaymentUndoneAndAnInvoiceVoidedByTheirCommandsAreLeftOut) {
  const Json kept = invoice(500);
  pay(kept, 200);
  const Json voided = invoice(300);
  pay(voided, 100, "2024-02-11");
  // pay() drops the command's answer, so the payment's id is read back from the table. That is
  // unambiguous because each invoice here has a single payment.
  const auto payment_of = [&](const Json& invoice) {
    const auto id = query_scalar(db(), "SELECT id FROM invoice_payments WHERE invoice_id=?",
                                 {invoice["id"].get<std::string>()});
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  };
  one("undoInvoicePayment", {payment_of(kept), "2024-02-12"});
  // Undone before the void, so voidInvoice meets an invoice with no standing payment.
  one("undoInvoicePayment", {payment_of(voided), "2024-02-12"});
  one("voidInvoice", {voided["id"], "Sent twice", "2024-02-13"});

  const Json after = activity();
  // With its 200 undone, the invoice is back to issued at its full 500.
  EXPECT_EQ(brief(after["invoices"], {"number", "total", "status"}), "INV-0001 500 issued");
  EXPECT_EQ(after["payments"], Json::array());
  EXPECT_EQ(after["credits"], Json::array());
  EXPECT_EQ(after["adjustments"], Json::array());
}

// The 200 of credit used is listed as a payment of INV-0002 and again as an adjustment, because
// the money already counted once within the 450. Invoices of 300, less payments of 650, plus
// adjustments of 350, come to 0.
TEST_F(StatementActivityTest, CreditUsedShowsTwiceAndARefundOnItsEntryDate) {
  const Json overpaid = invoice(100);
  pay(overpaid, 450);  // 350 of credit
  const Json open = invoice(200, "Example Traders", "2024-02-11");
  one("applyCustomerCredit", {Json{{"invoiceId", open["id"]}, {"date", "2024-02-15"}}});
  // 350 of credit less the 200 applied leaves 150, so this refund uses up the rest.
  one("refundCustomerCredit", {Json{{"contactId", overpaid["contactId"]},
                                    {"moneyAccountId", account("1020")},
                                    {"date", "2024-02-20"},
                                    {"amount", 150}}});

  const Json whole = activity({overpaid["contactId"]});
  EXPECT_EQ(brief(whole["payments"], {"invoiceNumber", "date", "amount", "reference"}),
            "INV-0001 2024-02-10 450 EFT 7; INV-0002 2024-02-15 200 Credit");
  EXPECT_EQ(brief(whole["adjustments"], {"date", "amount", "kind"}),
            "2024-02-15 200 credit_used; 2024-02-20 150 refund");
  EXPECT_EQ(whole["adjustments"][1]["contactId"], overpaid["contactId"]);
}

// Outbox notes come first, in order of seq (3, 7, 8) and not of insertion or date; the books' own
// note follows although its date is the earliest.
TEST_F(StatementActivityTest, KraSignedCreditNotesComeFromTheOutboxBeforeTheBooksOwn) {
  const Json sold = invoice(1'000);
  one("createCreditNote", {Json{{"invoiceId", sold["id"]},
                                {"date", "2024-02-03"},
                                {"reason", "Returned"},
                                {"lines",
                                 {{{"invoiceLine", 0},
                                   {"description", "Maize flour"},
                                   {"quantity", 1},
                                   {"unitPrice", 10},
                                   {"taxRateBps", 0}}}}}});
  // The payload's own date is the one shown.
  signed_credit(sold, 7, "COMPLETED", R"({"date":"2024-02-09"})", R"({"invoiceNumber":"KRA-9"})");
  // The payload has no date, so the day is taken from signedAt in the signature.
  signed_credit(sold, 3, "COMPLETED", R"({"lines":[]})",
                R"({"invoiceNumber":"KRA-3","signedAt":"2025-03-04T10:00:00+03:00"})");
  // No date anywhere: the books' today (the fixed clock's day in Nairobi).
  signed_credit(sold, 8, "COMPLETED", "{}", "{}");
  // Not signed yet, failed, or signed but not booked: none of them counts.
  signed_credit(sold, 4, "PENDING", "{}", "{}");
  signed_credit(sold, 5, "FAILED", "{}", "{}");
  signed_credit(sold, 6, "COMPLETED", "{}", R"({"invoiceNumber":"KRA-6"})", "unposted");

  // The third credit has no invoiceNumber in its signature, so its number is empty and a space
  // stands before the semicolon.
  EXPECT_EQ(brief(activity()["credits"], {"invoiceNumber", "date", "amount", "number"}),
            "INV-0001 2025-03-04 116 KRA-3; INV-0001 2024-02-09 116 KRA-9; "
            "INV-0001 2024-03-01 116 ; INV-0001 2024-02-03 10 CN-0001");
}

TEST_F(StatementActivityTest, StoredValuesThatDoNotReadFailTheWholeCall) {
  struct Case {
    // Serves both as the trace label and as the customer's name, so it has to be unique among the
    // cases.
    const char* name;
    std::string payload;
    std::string signature;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"unparsable payload", "{", "{}", "STORAGE_ERROR"},
      {"unparsable signature", "{}", "not json", "STORAGE_ERROR"},
      {"signed on no date", "{}", R"({"signedAt":"2025-02-30T10:00:00Z"})", "INVALID_INPUT"},
  };
  // A signed row is kept for good, so each case has a customer of its own.
  int seq = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json sold = invoice(1'000, c.name);
    signed_credit(sold, seq++, "COMPLETED", c.payload, c.signature);
    const std::vector<Json> args = {sold["contactId"]};
    // Dispatched directly, since activity() goes through one(), which expects success. Naming the
    // contact keeps the damaged rows of earlier cases out of this read.
    const auto answer = dispatch(books(), "statementActivity", args);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, c.code);
  }
}

// Split by branch, an invoice shows each branch's share of its total, and a payment is shared in
// the same proportion: 500 paid on lines of 600 and 400 gives 300 and 200.
TEST_F(StatementActivityTest, ArgumentsNarrowToCustomersAndSplitByDimension) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  Json on_a = line(600, 0);
  on_a["dims"] = {{"branch", a}};
  Json on_b = line(400, 0);
  on_b["dims"] = {{"branch", b}};
  const Json split = created(invoice_input({on_a, on_b}));
  const Json other = invoice(50, "Second Customer");
  pay(split, 500);

  EXPECT_EQ(brief(activity()["invoices"], {"number", "total"}), "INV-0001 1000; INV-0002 50");
  // One id, a list of ids, an empty list.
  EXPECT_EQ(brief(activity({other["contactId"]})["invoices"], {"number"}), "INV-0002");
  EXPECT_EQ(brief(activity({Json::array({split["contactId"]})})["invoices"], {"number"}),
            "INV-0001");
  const Json none = activity({Json::array()});
  EXPECT_EQ(none["invoices"], Json::array());
  EXPECT_EQ(none["payments"], Json::array());

  const Json columns = activity({nullptr, {{"byDimension", "branch"}}});
  EXPECT_EQ(brief(columns["invoices"], {"number", "total"}), "INV-0001 1000; INV-0002 50");
  // One column for each of the two branches and a last one, with a null dimension, for lines that
  // carry none.
  ASSERT_EQ(columns["columns"].size(), 3U);
  EXPECT_EQ(columns["columns"][0]["dimension"]["code"], "A");
  EXPECT_EQ(columns["columns"][2]["dimension"], nullptr);
  // Puts a column into one text, invoices before the slash and payment amounts after it. The
  // activity inside a column must not have a columns key of its own.
  const auto totals = [&](std::size_t i) {
    const Json& value = columns["columns"][i]["value"];
    EXPECT_FALSE(value.contains("columns"));
    return brief(value["invoices"], {"number", "total"}) + " / " +
           brief(value["payments"], {"amount"});
  };
  // The first branch became the default, which takes the lines given none, so
  // nothing is left for the column of lines without a branch.
  EXPECT_EQ(totals(0), "INV-0001 600; INV-0002 50 / 300");
  EXPECT_EQ(totals(1), "INV-0001 400 / 200");
  EXPECT_EQ(totals(2), " / ");
  // A branch filter also cuts the total down to that branch's share, 400 of the 1000.
  EXPECT_EQ(
      brief(activity({nullptr, {{"filter", {{"branchId", b}}}}})["invoices"], {"number", "total"}),
      "INV-0001 400");

  // A number for an id, an empty id in a list, an object for an id, an unknown option and an
  // unknown dimension are all refused with the same error.
  for (const char* bad : {R"([5])", R"([[""]])", R"([{"id":"x"}])", R"([null,{"by":"x"}])",
                          R"([null,{"byDimension":"region"}])"}) {
    SCOPED_TRACE(bad);
    const auto answer = call("statementActivity", bad);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), core::fields_error());
  }
}

// The columns are read in one pass; each must equal the activity read with that
// column alone as its scope, whatever kind of row falls in it.
TEST_F(StatementActivityTest, TheSplitReadEqualsOneReadPerColumn) {
  // Made before any branch exists, so its lines carry none.
  const Json untagged = invoice(800, "Early Customer", "2024-01-15");
  // Paying 900 on 800 leaves 100 of credit; 50 of it is applied and 30 refunded further down.
  pay(untagged, 900, "2024-01-20");
  const std::string a = branch("A");
  const std::string b = branch("B");
  Json on_a = line(600, 0);
  on_a["dims"] = {{"branch", a}};
  Json on_b = line(400, 0);
  on_b["dims"] = {{"branch", b}};
  const Json split = created(invoice_input({on_a, on_b}));
  pay(split, 500);
  // invoiceLine counts from 0, so this credits the line of branch B.
  one("createCreditNote", {Json{{"invoiceId", split["id"]},
                                {"date", "2024-02-12"},
                                {"reason", "Returned"},
                                {"lines",
                                 {{{"invoiceLine", 1},
                                   {"description", "Maize flour"},
                                   {"quantity", 1},
                                   {"unitPrice", 100},
                                   {"taxRateBps", 0}}}}}});
  const Json open = invoice(50, "Early Customer", "2024-02-13");
  one("applyCustomerCredit", {Json{{"invoiceId", open["id"]}, {"date", "2024-02-15"}}});
  one("refundCustomerCredit", {Json{{"contactId", untagged["contactId"]},
                                    {"moneyAccountId", account("1020")},
                                    {"date", "2024-02-20"},
                                    {"amount", 30}}});
  signed_credit(split, 1, "COMPLETED", R"({"date":"2024-02-21"})", R"({"invoiceNumber":"K-1"})");
  signed_credit(untagged, 2, "COMPLETED", R"({"date":"2024-02-22"})", R"({"invoiceNumber":"K-2"})");

  const auto columns = dimension_columns(books(), DimensionKind::Branch);
  ASSERT_TRUE(columns);
  // Run without a filter and again with branch B only, where the split and the filter have to
  // combine in the same way in both reads.
  for (const DimensionFilter& filter : {DimensionFilter{}, DimensionFilter{b, {}, {}}}) {
    const auto values = build_customer_statement_columns(books(), std::nullopt, filter,
                                                         DimensionKind::Branch, *columns);
    ASSERT_TRUE(values) << values.error().message;
    ASSERT_EQ(values->size(), 3U);
    std::size_t rows = 0;
    for (std::size_t i = 0; i < columns->size(); ++i) {
      // A column without a dimension becomes a scope with no id, meaning the lines that carry no
      // branch.
      const SplitColumn scope{DimensionKind::Branch,
                              (*columns)[i] ? std::optional((*columns)[i]->id) : std::nullopt};
      const auto alone = build_customer_statement(books(), std::nullopt, filter, scope);
      ASSERT_TRUE(alone) << alone.error().message;
      EXPECT_EQ(serialize_statement_activity((*values)[i]), serialize_statement_activity(*alone))
          << i;
      rows += alone->invoices.size() + alone->payments.size() + alone->credits.size() +
              alone->adjustments.size();
    }
    // Without this, two reads that both returned nothing would pass as equal.
    EXPECT_GT(rows, 0U);
  }
  // Every kind of row lands in a column: the untagged one holds the early
  // invoice's; credit used and refunded carry no branch, so the default takes them.
  const Json whole = activity({nullptr, {{"byDimension", "branch"}}});
  const Json& untagged_column = whole["columns"][2]["value"];
  for (const char* list : {"invoices", "payments", "credits"}) {
    EXPECT_FALSE(untagged_column[list].empty()) << list;
  }
  // The two are the 50 of credit used and the 30 refunded.
  EXPECT_EQ(whole["columns"][0]["value"]["adjustments"].size(), 2U);
}

}  // namespace
}  // namespace tavoro::db
