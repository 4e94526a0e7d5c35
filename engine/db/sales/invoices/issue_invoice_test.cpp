/*
 * Drives creating, editing and issuing draft invoices through the dispatcher with the JSON
 * arguments a caller would send, and compares the answers and the stored rows with exact text. The
 * fixture class supplies a standard draft, wrappers for the two commands and a way to turn a
 * result into one comparable string. The tests move from reading arguments, through a good edit
 * and a good issue, to refusals caused by status, locked periods, the eTIMS outbox, the start of
 * the books and branch rights. After a refusal they read the tables again, because an error answer
 * alone would not show that nothing was written.
 */
#include "db/sales/invoices/issue_invoice.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/sales/invoices/update_draft_invoice.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

class IssueInvoiceTest : public SalesTest {
 public:
  // A draft of two lines (1,000 and 500 at 16%), by id.
  std::string draft() {
    // Net 1,500 and VAT 240 make a total of 1,740, the figure the later tests expect in the entry
    // and in the invoices table.
    core::Json input = invoice_input({line(1'000), line(500)});
    input["draft"] = true;
    return created(input)["id"];
  }

  // Without options a JSON null is still sent as the second argument, so the default also tests
  // that null is accepted there.
  core::Result<core::Json> issue(const std::string& id, core::Json options = nullptr) {
    const std::vector<core::Json> args = {id, std::move(options)};
    return dispatch(books(), "issueInvoice", args);
  }

  // The input goes through as given, so a test can send fields that an edit ignores or refuses.
  core::Result<core::Json> edit(const std::string& id, const core::Json& input) {
    const std::vector<core::Json> args = {id, input};
    return dispatch(books(), "updateDraftInvoice", args);
  }

  // Returns the raw lines_json text, so a comparison before and after catches a change in any
  // field of any line.
  std::string stored_lines(const std::string& id) {
    return rows_text("SELECT lines_json FROM invoices WHERE id=?", {id});
  }

  // Success becomes the word "answered" and a failure its code, a space and its message. Tables of
  // cases can then hold one expected string for both outcomes, and a call that wrongly succeeds
  // shows up as a plain mismatch.
  static std::string refusal(const core::Result<core::Json>& answer) {
    return answer ? "answered" : answer.error().code + " " + answer.error().message;
  }
};

// Covers the reading of arguments for several commands: a wrong type, an unknown key, a missing
// value or an array of the wrong length is refused with the shared field message, while dates and
// amounts have messages of their own.
TEST_F(IssueInvoiceTest, ArgumentsAreReadBeforeAnythingIsWritten) {
  // A total is not an input field, even when it is right: 1,000 plus 16% is 1,160, and the key is
  // refused all the same.
  core::Json with_total = invoice_input({line(1'000)});
  with_total["total"] = 1'160;
  core::Json bad_date = with_total;  // the date fault wins over the unknown key
  bad_date["issueDate"] = "2025-02-30";
  const std::string fields = "INVALID_INPUT " + std::string(core::kCheckFields);
  struct Case {
    const char* name;
    const char* method;
    std::vector<core::Json> args;
    std::string answer;
  };
  // Some cases end in "answered" or "Invoice not found". They show that the arguments were read
  // whole and the command went on, so the refusals beside them come from the shape of the array
  // and not from arrays as such.
  const std::vector<Case> cases = {
      {"create with no argument", "createInvoice", {}, fields},
      {"create with null", "createInvoice", {nullptr}, fields},
      {"create with a text", "createInvoice", {"invoice"}, fields},
      {"create with a total", "createInvoice", {with_total}, fields},
      {"create on 30 February",
       "createInvoice",
       {bad_date},
       "INVALID_DATE Enter a valid date in YYYY-MM-DD format"},
      {"create with a price of 10.5", "createInvoice", {invoice_input({line(0)})}, ""},
      {"edit with no input", "updateDraftInvoice", {"inv-1"}, fields},
      {"edit of a number id", "updateDraftInvoice", {7, invoice_input({line(1'000)})}, fields},
      {"issue with a text option", "issueInvoice", {"inv-1", "confirm"}, fields},
      {"issue with a word for the flag",
       "issueInvoice",
       {"inv-1", {{"confirmOversell", "yes"}}},
       fields},
      {"issue with an unknown option", "issueInvoice", {"inv-1", {{"force", true}}}, fields},
      {"issue options as a short array",
       "issueInvoice",
       {"inv-1", core::Json::array({true})},
       fields},
      {"issue options as a long array",
       "issueInvoice",
       {"inv-1", core::Json::array({true, "n", 1})},
       fields},
      {"a period as an array",
       "listInvoices",
       {core::Json::array({"2024-03-01", "2024-02-01", nullptr})},
       "answered"},
      {"a period as a short array", "listInvoices", {core::Json::array({"2024-03-01"})}, fields},
      {"a day as an array", "getInvoice", {"inv-1", core::Json::array({"2024-03-01"})}, "answered"},
      {"a day as an empty array", "getInvoice", {"inv-1", core::Json::array()}, fields},
      {"a payment as a short array",
       "recordInvoicePayment",
       {"inv-1", core::Json::array({"2024-02-01", "a-1"})},
       fields},
      {"a payment as a whole array",
       "recordInvoicePayment",
       {"inv-1", core::Json::array({"2024-02-01", "a-1", nullptr, nullptr, nullptr})},
       "INVALID_INPUT Invoice not found"},
  };
  // The loop takes a copy of each case because the one with an empty answer is completed here: its
  // price becomes 10.5 and its expected text is filled in. An empty answer is therefore a marker,
  // not an expected result.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer.empty()) {
      c.args[0]["lines"][0]["unitPrice"] = 10.5;
      c.answer =
          "INVALID_AMOUNT Enter an amount in whole minor units, greater than zero where required";
    }
    const auto answer = dispatch(books(), c.method, c.args);
    EXPECT_EQ(refusal(answer), c.answer);
  }
  // The cases share one set of books, so a single count after the loop covers them all. Contacts
  // are counted too, since creating an invoice for a new customer also stores a contact.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);

  // Records and lines may come as arrays of every value in field order, never
  // shorter or longer.
  const core::Json line_values =
      core::Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Maize flour", 2,
                         1'000, 1'600, nullptr, nullptr, nullptr, nullptr, nullptr});
  // Two values make a whole payment record, the second of them null. An absent value must still
  // hold its place, so the one-element form is refused further down.
  const core::Json paid_values = core::Json::array({"a-1", nullptr});
  // Builds the eleven values of an invoice input in order, with the draft flag set to true. Lines
  // and payment are the two parts the checks below vary.
  const auto whole = [&](core::Json lines, core::Json paid_now) {
    return core::Json::array({nullptr, "Example Traders", nullptr, "2024-02-01", "2024-03-01",
                              std::move(lines), nullptr, true, std::move(paid_now), nullptr,
                              nullptr});
  };
  // Index 14 is the last of a line's fifteen values and index 10 the last of an invoice's eleven.
  // Both are null here, so dropping them loses no data and the refusal can come from the length
  // alone.
  core::Json short_line = line_values;
  short_line.erase(14);
  core::Json short_input = whole({line_values}, nullptr);
  short_input.erase(10);
  core::Json long_input = whole({line_values}, nullptr);
  long_input.push_back(nullptr);
  EXPECT_EQ(error_of(whole({short_line}, nullptr)), core::kCheckFields);
  EXPECT_EQ(error_of(short_input), core::kCheckFields);
  EXPECT_EQ(error_of(long_input), core::kCheckFields);
  EXPECT_EQ(error_of(whole({line_values}, core::Json::array({"a-1"}))), core::kCheckFields);
  // Read whole, the draft with a payment reaches the operation's own refusal.
  EXPECT_EQ(error_of(whole({line_values}, paid_values)),
            "A draft cannot be paid. Issue it, or switch off Paid now");
  // Two at 1,000 give 2,000 net, and 16% adds 320, which makes 2,320. A value read from the wrong
  // position would change the total or the status.
  const core::Json from_values = created(whole({line_values}, nullptr));
  EXPECT_EQ(from_values["status"], "draft");
  EXPECT_EQ(from_values["total"], 2'320);

  // The readers other records share: lines and paid now on their own.
  const auto lines = read_invoice_line_inputs(core::Json::array({line(1'000), line_values}));
  // One list may mix a line given as an object with one given as an array. The second entry's
  // quantity of 2 shows that the array was read by position.
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[1].quantity, 2);
  // A single line object is not a list of one: the reader wants an array around it.
  EXPECT_EQ(read_invoice_line_inputs(line(1'000)).error().message, core::kCheckFields);
  EXPECT_EQ(read_invoice_line_inputs(core::Json::array({short_line})).error().message,
            core::kCheckFields);
  core::Json priced = line(0);
  priced["unitPrice"] = 10.5;
  EXPECT_EQ(read_invoice_line_inputs(core::Json::array({priced})).error().code, "INVALID_AMOUNT");
  // Null means that no payment was given, which is a successful reading with an empty value and
  // not an error.
  EXPECT_EQ(read_paid_now(nullptr).value(), std::nullopt);
  EXPECT_EQ(read_paid_now(paid_values).value(), (PaidNow{"a-1", std::nullopt}));
  EXPECT_EQ(read_paid_now(core::Json::array({"a-1"})).error().message, core::kCheckFields);
  core::Json numbered_rep = invoice_input({line(1'000)});
  numbered_rep["salesRepId"] = 7;
  EXPECT_EQ(error_of(numbered_rep), core::kCheckFields);

  // A quantity is a decimal number, not thousandths.
  const core::Json quarter = created(invoice_input({line(1'000, 0, 1.25)}));
  EXPECT_EQ(quarter["lines"][0]["quantity"], 1.25);
  EXPECT_EQ(quarter["total"], 1'250);
}

// An edit replaces customer, dates, notes and lines and works out the totals again, while number
// and status stay. It must not act on the draft flag, the external reference or the payment, even
// when the input carries them.
TEST_F(IssueInvoiceTest, AnEditRewritesTheDraftButKeepsItsNumber) {
  const std::string id = draft();
  const core::Json before = *call("getInvoice", R"([")" + id + R"("])");
  // Three at 2,000 with a zero rate give 6,000 and no tax. The single line replaces the two the
  // draft had, so leftovers would show in the line count or in the total.
  core::Json input = invoice_input({line(2'000, 0, 3)});
  input["customerName"] = "Mama Mboga";
  input["issueDate"] = "2024-02-05";
  input["dueDate"] = "2024-02-19";
  input["notes"] = "  Delivered to the back door ";
  // None of these three applies to an edit.
  input["draft"] = false;
  input["externalRef"] = "edit-1";
  input["paidNow"] = {{"moneyAccountId", "a-1"}};
  const auto edited = edit(id, input);
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ((*edited)["number"], before["number"]);
  EXPECT_EQ((*edited)["status"], "draft");
  EXPECT_EQ((*edited)["customerName"], "Mama Mboga");
  // The new customer name leads to another contact, so the edit has to move the contact id along
  // with the name.
  EXPECT_NE((*edited)["contactId"], before["contactId"]);
  EXPECT_EQ((*edited)["issueDate"], "2024-02-05");
  EXPECT_EQ((*edited)["dueDate"], "2024-02-19");
  EXPECT_EQ((*edited)["notes"], "Delivered to the back door");
  EXPECT_EQ((*edited)["subtotal"], 6'000);
  EXPECT_EQ((*edited)["tax"], 0);
  EXPECT_EQ((*edited)["total"], 6'000);
  EXPECT_EQ((*edited)["lines"].size(), 1u);
  EXPECT_FALSE(edited->contains("externalRef"));
  // Had draft=false or paidNow taken effect, an entry or a payment row would stand here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_payments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'invoice.%'"), 1);

  // A refused edit leaves the draft as it was.
  const core::Json kept = *call("getInvoice", R"([")" + id + R"("])");
  core::Json late = input;
  late["dueDate"] = "2024-02-01";
  EXPECT_EQ(refusal(edit(id, late)), "INVALID_INPUT The due date cannot be before the issue date");
  // The external reference is not stored by an edit, yet its form is still checked: the space in
  // "a b" is enough to refuse the whole input.
  input["externalRef"] = "a b";
  EXPECT_EQ(refusal(edit(id, input)),
            "INVALID_INPUT externalRef is 1 to 100 letters, digits or - _ . / : #");
  EXPECT_EQ(*call("getInvoice", R"([")" + id + R"("])"), kept);

  EXPECT_EQ(refusal(edit("missing", invoice_input({line(1'000)}))),
            "INVALID_INPUT Invoice not found");
}

// Issuing turns the draft into one posted entry, after which both a second issue and an edit are
// refused.
TEST_F(IssueInvoiceTest, IssuePostsTheDraftOnceAndEndsItsEdits) {
  const std::string id = draft();
  const auto issued = issue(id);
  ASSERT_TRUE(issued) << issued.error().message;
  EXPECT_EQ((*issued)["status"], "issued");
  EXPECT_EQ((*issued)["number"], "INV-0001");
  EXPECT_EQ((*issued)["issuedAt"], test_support::kFixedNow);
  EXPECT_EQ((*issued)["outstanding"], 1'740);
  const std::string entry_id = (*issued)["entryId"];
  // Each piece reads account code, amount, memo, contact and branch, with a dash for none. The
  // debit of 1,740 equals the credits of 1,500 and 240, so the entry sums to zero.
  EXPECT_EQ(entry_lines(entry_id), "1100 1740 - contact -; 4000 -1500 - - -; 2100 -240 - - -");
  EXPECT_EQ(entry_vat(entry_id), "standard 1600 1500 240");
  EXPECT_EQ(rows_text("SELECT memo FROM entries WHERE id=?", {entry_id}),
            "Invoice INV-0001 \xE2\x80\x94 Example Traders");
  // The lines stay as the draft stored them when nothing was confirmed.
  EXPECT_EQ(stored_lines(id).find("confirmOversell"), std::string::npos);

  EXPECT_EQ(refusal(issue(id)), "INVALID_INPUT This invoice is already issued or cancelled");
  EXPECT_EQ(refusal(edit(id, invoice_input({line(1'000)}))),
            "INVALID_INPUT Only draft invoices can be edited. Void it and create a new one "
            "instead");
  EXPECT_EQ(refusal(issue("missing")), "INVALID_INPUT Invoice not found");
  // One entry after the repeated issue and the refused edit shows that neither posted again.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);

  // A void draft is not issued either.
  const std::string voided = draft();
  // The status is set straight in the table, which tests the check made by issuing without going
  // through another command.
  ASSERT_TRUE(sql_execute(db(), "UPDATE invoices SET status='void' WHERE id=?", {voided}));
  EXPECT_EQ(refusal(issue(voided)), "INVALID_INPUT This invoice is already issued or cancelled");
}

// Issuing with confirmOversell marks each stored line, and a note is kept just when the
// confirmation comes with it. The cases cover object and array options and the longest note
// accepted.
TEST_F(IssueInvoiceTest, ConfirmingAnOversellStampsEveryLineAndTheNoteOnlyWithIt) {
  const std::string note(4'096, 'n');
  struct Case {
    const char* name;
    core::Json options;
    std::string line_fields;  // confirmOversell and stockOverrideNote of every stored line
  };
  const std::vector<Case> cases = {
      {"no options", nullptr, "- -"},
      {"a note alone", {{"note", "Counted short"}}, "- -"},
      {"confirmed without a note", {{"confirmOversell", true}}, "1 -"},
      {"confirmed with a note",
       {{"confirmOversell", true}, {"note", "Counted short"}},
       "1 Counted short"},
      {"the array form", core::Json::array({true, "Counted short"}), "1 Counted short"},
      {"a note of 4,096 bytes",
       {{"confirmOversell", true}, {"note", note}},
       "1 " + note.substr(0, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = draft();
    const auto issued = issue(id, c.options);
    ASSERT_TRUE(issued) << issued.error().message;
    const std::string& each = c.line_fields;
    // SQLite extracts a JSON true as 1. Thirteen characters is the length of "Counted short", so
    // the cut shows that note whole and the 4,096-byte note by its beginning. The draft has two
    // lines, hence the same text twice.
    EXPECT_EQ(rows_text("SELECT json_extract(j.value,'$.confirmOversell') AS a,"
                        "substr(json_extract(j.value,'$.stockOverrideNote'),1,13) AS b "
                        "FROM invoices i,json_each(i.lines_json) j WHERE i.id=?",
                        {id}),
              each + "; " + each);
    // A line without a confirmation may lack the key, so the lookup falls back to false instead of
    // throwing.
    EXPECT_EQ((*issued)["lines"][1].value("confirmOversell", false), each.starts_with("1"));
  }

  const std::string id = draft();
  const std::string before = stored_lines(id);
  // One byte more, 4,097 in all, is refused, and the lines do not receive the confirmation that
  // was sent with it.
  EXPECT_EQ(refusal(issue(id, {{"confirmOversell", true}, {"note", note + "n"}})),
            "INVALID_INPUT " + std::string(core::kTextTooLong));
  EXPECT_EQ(stored_lines(id), before);
}

// Two refusals are met at different points, the period lock and the guard for a sale already
// queued for eTIMS. In both the invoice must stay a draft without an entry.
TEST_F(IssueInvoiceTest, ARefusedIssueLeavesTheDraftAsItWas) {
  const std::string locked = draft();
  const std::string before = stored_lines(locked);
  ASSERT_TRUE(call("setLockDate", R"(["2024-02-29"])"));
  // The confirmation and note are sent on purpose: if issuing stamped the lines and then failed on
  // the lock, the comparison with the earlier text would reveal stamps that were not undone.
  const auto into_lock = issue(locked, {{"confirmOversell", true}, {"note", "Counted short"}});
  ASSERT_FALSE(into_lock);
  EXPECT_EQ(into_lock.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(rows_text("SELECT status AS a,entry_id AS b,issued_at AS c FROM invoices WHERE id=?",
                      {locked}),
            "draft - -");
  EXPECT_EQ(stored_lines(locked), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);

  // On eTIMS already (a sale waiting in the outbox): the guard on the lines
  // refuses the confirmation, and the caller hears RECORD_KEPT.
  ASSERT_TRUE(call("setLockDate", R"([null, "Reopened for the test"])"));
  const std::string queued = draft();
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,"
                          "payload_json,subtotal,tax,created_at,updated_at) "
                          "VALUES('o-1','o-1','sale',?,1,'PENDING','{}',1500,240,'t','t')",
                          {queued}));
  // The first 12 characters are the code and its space, so the test does not depend on the wording
  // of the message.
  EXPECT_EQ(refusal(issue(queued, {{"confirmOversell", true}})).substr(0, 12), "RECORD_KEPT ");
  EXPECT_EQ(refusal(edit(queued, invoice_input({line(1'000)}))).substr(0, 12), "RECORD_KEPT ");
  EXPECT_EQ(rows_text("SELECT status AS a,total AS b FROM invoices WHERE id=?", {queued}),
            "draft 1740");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
}

// The start of the books binds posting, not drafting: the same input is refused when it would be
// issued at once, accepted as a draft, and refused again when that draft is issued.
TEST_F(IssueInvoiceTest, AnInvoiceDatedBeforeTheBooksStartIsRefusedAndNothingPosts) {
  const std::string sentence =
      "INVALID_INPUT This is dated 2023-12-15, before your books start on 2024-01-01. Date it on "
      "or after 2024-01-01; what came before belongs in the opening balances";
  core::Json input = invoice_input({line(1'000)});
  input["issueDate"] = "2023-12-15";
  input["dueDate"] = "2024-01-14";
  EXPECT_EQ(refusal(create(input)), sentence);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  input["draft"] = true;
  const std::string early = created(input)["id"];
  EXPECT_EQ(refusal(issue(early)), sentence);
  EXPECT_EQ(rows_text("SELECT status FROM invoices WHERE id=?", {early}), "draft");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
}

// Branch rights apply to the branch a draft is in and also to the branch an edit would move it to.
TEST_F(IssueInvoiceTest, AMemberOfOneBranchEditsAndIssuesOnlyItsDrafts) {
  const std::string town = branch("TOWN");
  const std::string market = branch("MKT");
  const auto draft_in = [&](const std::string& branch_id) {
    core::Json input = invoice_input({line(1'000)});
    input["draft"] = true;
    input["dims"] = {{"branch", branch_id}};
    return created(input)["id"].get<std::string>();
  };
  const std::string own = draft_in(town);
  const std::string other = draft_in(market);
  // The actor changes after both drafts exist, because one of them has to lie in a branch outside
  // the member's reach.
  books().session_actor = test_support::member_actor({"sales.edit", "sales.view"}, {{town}});

  const std::string forbidden = "BRANCH_FORBIDDEN " + std::string(core::branch_forbidden().message);
  core::Json to_market = invoice_input({line(2'000)});
  to_market["dims"] = {{"branch", market}};
  EXPECT_EQ(refusal(edit(other, invoice_input({line(2'000)}))), forbidden);
  EXPECT_EQ(refusal(issue(other)), forbidden);
  // The draft is the member's own here, so the refusal comes from the target branch in the input.
  EXPECT_EQ(refusal(edit(own, to_market)), forbidden);
  core::Json in_town = invoice_input({line(2'000)});
  in_town["dims"] = {{"branch", town}};
  EXPECT_EQ(refusal(edit(own, in_town)), "answered");
  EXPECT_EQ(refusal(issue(own)), "answered");
  // The edited draft was issued at 2,000 plus 320. The other keeps 1,000 plus 160, which shows
  // that the refused calls changed nothing.
  EXPECT_EQ(rows_text("SELECT status AS a,total AS b FROM invoices ORDER BY number"),
            "issued 2320; draft 1160");
}

}  // namespace
}  // namespace tavoro::db
