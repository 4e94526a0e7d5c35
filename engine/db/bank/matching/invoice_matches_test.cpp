/*
 * Drives suggesting and settling through their bound method names against a test database. The
 * fixture inserts statement lines directly with SQL, creates invoices through the sales helpers,
 * and reads the outcome back as short text rows. The suggestion tests check filtering, order and
 * failure; the settlement tests check the journal entry, the line's state, the claim and each
 * refusal. Several expected values depend on invoice numbers running in order of creation.
 */
#include "db/bank/matching/invoice_matches.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Adds to the sales fixture what a bank line needs: a statement to belong to, and readers for its
// state after a call.
class InvoiceMatchTest : public test_support::SalesTest {
 public:
  // A line of the KCB account, as an import would leave it.
  void add_line(std::string_view id, std::int64_t amount, std::string_view date,
                std::string_view description, std::string_view status = "new") {
    const auto found = query_scalar(db(), "SELECT id FROM accounts WHERE code='1020'");
    ASSERT_TRUE(found && std::holds_alternative<std::string>(*found));
    const std::string bank = std::get<std::string>(*found);
    // Each line gets a statement of its own, with statement id and fingerprint built from the
    // line's id, so ids must differ within a test.
    const std::string st = "st-" + std::string(id);
    // ?1 serves as both id and source hash, and ?3 as both ends of the period, making a statement
    // of one day.
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO statements(id,money_account_id,source_file_name,"
                            "source_hash,period_start,period_end,currency,imported_at) "
                            "VALUES(?1,?2,'statement.csv',?1,?3,?3,'KES','2024-03-01T00:00:00Z')",
                            {st, bank, std::string(date)}));
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,"
                            "money_account_id,date,description,amount,status,imported_at) "
                            "VALUES(?,?,?,'bank',?,?,?,?,?,'2024-03-01T00:00:00Z')",
                            {std::string(id), st, "fp-" + std::string(id), bank, std::string(date),
                             std::string(description), amount, std::string(status)}));
  }

  // An issued invoice of one VAT-free line, so its total is the price.
  Json invoice(std::string_view customer, std::int64_t total, std::string_view due,
               std::string_view issue = "2024-02-01") {
    Json input = invoice_input({line(total, 0)});
    input["customerName"] = customer;
    input["issueDate"] = issue;
    input["dueDate"] = due;
    return created(input);
  }

  // Leaves the fee field out altogether when no value is given, which differs from sending false.
  // The raw result is returned so that tests can inspect refusals.
  core::Result<Json> settle(std::string_view line_id, const Json& invoice,
                            std::optional<bool> fee = std::nullopt) {
    Json input = {{"lineId", line_id}, {"invoiceId", invoice["id"]}};
    if (fee) input["settleShortfallAsFee"] = *fee;
    const std::vector<Json> args = {input};
    return dispatch(books(), "matchStatementLine", args);
  }

  // On failure it records the error and returns a null Json, so the caller's comparison fails too
  // instead of reading a missing value.
  Json suggestions() {
    const auto reply = call("suggestInvoiceMatches");
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : Json();
  }

  // The line's state after settling: status, source, suggested account code
  // and how many match groups hold it.
  std::string line_state(std::string_view id) {
    // Columns come back separated by spaces with "-" for NULL, so an untouched line reads "new - -
    // 0".
    return rows_text(
        "SELECT l.status AS a,l.suggestion_source AS b,"
        "(SELECT code FROM accounts WHERE id=l.suggested_account_id) AS c,"
        "(SELECT count(*) FROM match_items WHERE statement_line_id=l.id) AS d "
        "FROM statement_lines l WHERE l.id=?",
        {std::string(id)});
  }
};

TEST_F(InvoiceMatchTest, ANumberedExactPaymentFromTheCustomerScoresInFull) {
  // Sets the last used number to 11, so that the next invoice becomes INV-0012, as the description
  // says.
  ASSERT_TRUE(set_meta_value(books(), "invoice_seq", "11"));
  const Json john = invoice("John Baraka", 11'600, "2024-03-01");
  ASSERT_EQ(john["number"], "INV-0012");
  // Its 20,000 raises the largest debt, so the 20,001 line below is just one unit too large. For
  // l1 it would be a part payment with no matching words, hence no candidate.
  invoice("Wanjiru Stores", 20'000, "2024-03-01");
  // Number and half the name reach the text cap of 50; the exact amount adds 40, and ten days from
  // the due date add 10, giving 1.0.
  add_line("l1", 11'600, "2024-03-11", "MPESA INV-0012 JOHN");
  // Never candidates: larger than anything owed, before the oldest invoice,
  // already posted, money out.
  add_line("big", 20'001, "2024-03-11", "MPESA INV-0012 JOHN");
  // One day before the invoices' default issue date of 2024-02-01.
  add_line("early", 11'600, "2024-01-31", "MPESA INV-0012 JOHN");
  add_line("done", 11'600, "2024-03-11", "MPESA INV-0012 JOHN", "posted");
  add_line("out", -11'600, "2024-03-11", "MPESA INV-0012 JOHN");

  const Json expected = Json::array({{{"lineId", "l1"},
                                      {"invoiceId", john["id"]},
                                      {"invoiceNumber", "INV-0012"},
                                      {"customerName", "John Baraka"},
                                      {"outstanding", 11'600},
                                      {"exact", true},
                                      {"partial", false},
                                      {"score", 1.0},
                                      {"reasons", {"number", "name", "amount", "date"}}}});
  // Comparing the dumped text also tells 1.0 from 1, which JSON equality would treat as the same
  // number.
  EXPECT_EQ(suggestions().dump(), expected.dump());
}

TEST_F(InvoiceMatchTest, EqualScoresListTheInvoiceDueFirstAfterTheBest) {
  // The invoice list runs newest number first; the due dates run the other way.
  const Json due_first = invoice("Amani Traders", 5'000, "2024-03-05");
  const Json due_later = invoice("Baraka Hardware", 5'000, "2024-03-20");
  const Json named = invoice("Chebet Farm", 5'000, "2024-03-25");
  // INV-0003 is the third invoice created. It is due last, so its first place can come only from
  // its score: 50 + 40 + 10 against 40 + 10 for the others.
  add_line("l1", 5'000, "2024-03-01", "Transfer INV-0003");

  const Json list = suggestions();
  std::vector<std::string> order;
  for (const Json& match : list) {
    order.push_back(match["invoiceId"].get<std::string>() + " " + match["score"].dump());
  }
  // The two at 0.5 would come out the other way round if the sort left them in invoice list order.
  const std::vector<std::string> expected = {
      named["id"].get<std::string>() + " 1.0",
      due_first["id"].get<std::string>() + " 0.5",
      due_later["id"].get<std::string>() + " 0.5",
  };
  EXPECT_EQ(order, expected);
}

TEST_F(InvoiceMatchTest, AnOpenInvoiceWhoseCustomerIsGoneFailsTheList) {
  invoice("Amani Traders", 5'000, "2024-03-05");
  add_line("l1", 5'000, "2024-03-01", "Transfer");
  // Foreign keys are switched off around the update because it points the invoice at a contact
  // that does not exist.
  exec("PRAGMA foreign_keys=OFF; UPDATE invoices SET contact_id='gone'; PRAGMA foreign_keys=ON;");
  // The failure arises while the open invoices are gathered, before any line is scored.
  const auto reply = call("suggestInvoiceMatches");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "Contact not found");
}

TEST_F(InvoiceMatchTest, SettlingPaysTheInvoicePostsTheLineAndMatchesIt) {
  struct Case {
    std::int64_t line;
    std::optional<bool> fee;
    std::string status;
    std::int64_t paid;
    // Code and amount of each line in line order. The bank and the fee are positive, receivables
    // negative, and every entry sums to zero: 9,950 + 50 - 10,000.
    std::string entry;  // the payment's journal lines
  };
  // 9,900 is exactly 99% of the debt and 9,899 one unit less, so these rows hold the fee limit
  // from both sides. The last row asks for a fee with no shortfall, and no 6900 line appears.
  const std::vector<Case> cases = {
      {9'950, true, "paid", 10'000, "1020 9950; 6900 50; 1100 -10000"},
      {9'900, true, "paid", 10'000, "1020 9900; 6900 100; 1100 -10000"},
      // Short by more than 1%, or not asked: a part payment, no fee.
      {9'899, true, "partially_paid", 9'899, "1020 9899; 1100 -9899"},
      {9'950, std::nullopt, "partially_paid", 9'950, "1020 9950; 1100 -9950"},
      {10'000, true, "paid", 10'000, "1020 10000; 1100 -10000"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new invoice and a new line id for each case, since all cases share one database.
    const Json owed = invoice("Amani Traders", 10'000, "2024-03-05");
    const std::string id = "l" + std::to_string(++n);
    add_line(id, c.line, "2024-03-01", "Transfer");
    const auto paid = settle(id, owed, c.fee);
    ASSERT_TRUE(paid) << paid.error().message;
    EXPECT_EQ((*paid)["id"], owed["id"]);
    // Counts the fee as paid: a line of 9,950 with its fee gives 10,000.
    EXPECT_EQ((*paid)["amountPaid"], c.paid);
    EXPECT_EQ(
        rows_text("SELECT status AS a FROM invoices WHERE id=?", {owed["id"].get<std::string>()}),
        c.status);
    // Finds the entry through the statement line's entry_id, so it also proves that the line was
    // linked to the payment.
    EXPECT_EQ(rows_text("SELECT a.code AS a,l.amount AS b FROM entry_lines l "
                        "JOIN accounts a ON a.id=l.account_id "
                        "WHERE l.entry_id=(SELECT entry_id FROM statement_lines WHERE id=?) "
                        "AND l.amount<>0 ORDER BY l.line_no",
                        {id}),
              c.entry);
    // Posted, chosen by the user, on receivables, and held by one match group.
    EXPECT_EQ(line_state(id), "posted user 1100 1");
    // Settling must leave a claim on the line itself, under the action "match".
    EXPECT_EQ(rows_text("SELECT c.action AS a FROM claim_docs d JOIN doc_claims c "
                        "ON c.id=d.claim_id WHERE d.doc=?",
                        {"stline:" + id}),
              "match");
  }
}

TEST_F(InvoiceMatchTest, ALineSettlesOnce) {
  const Json first = invoice("Amani Traders", 10'000, "2024-03-05");
  const Json second = invoice("Baraka Hardware", 10'000, "2024-03-05");
  add_line("l1", 10'000, "2024-03-01", "Transfer");
  ASSERT_TRUE(settle("l1", first));
  // The second invoice is still open, so the refusal can come only from the line's own status.
  const auto again = settle("l1", second);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "This line has already been dealt with");
  EXPECT_EQ(rows_text("SELECT count(*) AS a FROM invoice_payments"), "1");
}

TEST_F(InvoiceMatchTest, ALineInALockedPeriodIsRefusedBeforeTheInvoiceIsRead) {
  add_line("l1", 10'000, "2024-02-05", "Transfer");
  // Locks the books through 2024-02-29, which takes in the line of 5 February.
  exec(
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at) VALUES('lock-1','','lock',"
      "'{\"date\":\"2024-02-29\"}','2024-03-01T09:30:00.000Z')");
  // No such invoice exists. Getting PERIOD_LOCKED instead of "Invoice not found" proves which
  // check runs first.
  const auto refused = settle("l1", Json{{"id", "nope"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
}

TEST_F(InvoiceMatchTest, RefusalsLeaveTheLineAndTheInvoiceAsTheyWere) {
  const Json owed = invoice("Amani Traders", 10'000, "2024-03-05");
  Json draft_input = invoice_input({line(10'000, 0)});
  draft_input["draft"] = true;
  const Json draft = created(draft_input);
  add_line("in", 10'000, "2024-03-01", "Transfer");
  add_line("out", -10'000, "2024-03-01", "Transfer");
  // Zero is the edge of the money-in rule and is refused like a negative amount.
  add_line("zero", 0, "2024-03-01", "Transfer");
  add_line("done", 10'000, "2024-03-01", "Transfer", "posted");
  const std::string fields(core::kCheckFields);
  struct Case {
    Json input;
    std::string message;
  };
  // The first three fail while the record is read: a missing id, an unknown field and a number
  // where a boolean belongs. The rest reach the checks inside the write.
  const std::vector<Case> cases = {
      {{{"lineId", "in"}}, fields},
      {{{"lineId", "in"}, {"invoiceId", owed["id"]}, {"fee", true}}, fields},
      {{{"lineId", "in"}, {"invoiceId", owed["id"]}, {"settleShortfallAsFee", 1}}, fields},
      {{{"lineId", "nope"}, {"invoiceId", owed["id"]}}, "Statement line not found"},
      // The line is judged before the invoice is read.
      {{{"lineId", "done"}, {"invoiceId", "nope"}}, "This line has already been dealt with"},
      {{{"lineId", "out"}, {"invoiceId", owed["id"]}}, "Only money-in lines can pay an invoice"},
      {{{"lineId", "zero"}, {"invoiceId", owed["id"]}}, "Only money-in lines can pay an invoice"},
      {{{"lineId", "in"}, {"invoiceId", "nope"}}, "Invoice not found"},
      {{{"lineId", "in"}, {"invoiceId", draft["id"]}},
       "This invoice is already paid, a draft or cancelled"},
  };
  for (const Case& c : cases) {
    const std::vector<Json> args = {c.input};
    const auto reply = dispatch(books(), "matchStatementLine", args);
    EXPECT_FALSE(reply) << c.input.dump();
    // error() may be read only on a failed result. The EXPECT above does not stop the test, so a
    // wrong success must be skipped here.
    if (!reply) {
      EXPECT_EQ(reply.error().message, c.message) << c.input.dump();
    }
  }
  // A seller without the bank's grant may not post a bank line.
  books().session_actor = test_support::member_actor({"sales.edit", "sales.view"});
  // The same line and invoice would settle for an actor holding the grant, so the missing
  // "money.edit" is what refuses it.
  const auto forbidden = settle("in", owed);
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error().message, kHrForbiddenMessage);
  books().session_actor.reset();

  // Checked after all refusals together: the line has no source, account or match group, and no
  // payment was recorded.
  EXPECT_EQ(line_state("in"), "new - - 0");
  EXPECT_EQ(rows_text("SELECT count(*) AS a FROM invoice_payments"), "0");
}

}  // namespace
}  // namespace tavoro::db
