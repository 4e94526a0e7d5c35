/*
 * Runs the eTIMS document commands against a test database and checks the answer, the stored rows
 * and, for credit notes, the ledger entry and its VAT analysis. Most tests queue a document on an
 * invoice, sign it with a fixture signature and compare whole strings, so a changed message or
 * sign shows up. Several tables of cases share one document and rely on each refusal leaving it
 * untouched for the next case. Some steps go straight to SQL, to show what the database itself
 * refuses or to store a payload the commands were not given.
 */
#include "db/tax/outbox/etims_results.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/tax/outbox/credit_note_booking.hpp"
#include "db/tax/outbox/testing/outbox_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::OutboxTest;

class ResultsTest : public OutboxTest {
 protected:
  // Picks the newest credit note entry by seq, so a test that books several must read each one
  // before it books the next. Without such an entry the result is an empty string.
  std::string credit_entry() {
    return column(
        "SELECT id FROM entries WHERE memo LIKE 'Credit note %' ORDER BY seq DESC LIMIT 1");
  }

  std::string audit_actions(std::string_view prefix) {
    return column("SELECT group_concat(action,' ') AS a FROM audit_log WHERE action LIKE ?",
                  {std::string(prefix) + "%"});
  }
};

// Each refused case runs on the same document, so the row read after the loop shows whether any of
// them left a trace. Two cases pair a valid attempts of 3 with an unknown member to show that the
// good half is undone as well.
TEST_F(ResultsTest, APatchIsAppliedWholeOrNotAtAll) {
  const std::string id = queued(sale_input(invoice(), "S-1"));
  struct Case {
    Json patch;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {{{"state", "COMPLETED"}}, "INVALID_INPUT: Use etimsCompleteDoc to store KRA's signature"},
      {{{"state", "DONE"}}, "INVALID_INPUT: Unknown eTIMS state"},
      {{{"attempts", 1'000'001}}, "INVALID_INPUT: Invalid attempt count"},
      {{{"attempts", -1}}, "INVALID_INPUT: Invalid attempt count"},
      {{{"attempts", 1.5}}, "INVALID_INPUT: Invalid attempt count"},
      {{{"error", 5}}, "INVALID_INPUT: Enter text or clear this field"},
      {{{"error", std::string(4'097, 'e')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"ref", 7}}, "INVALID_INPUT: Enter an eTIMS reference"},
      {{{"attempts", 3}, {"errorCode", "E1"}, {"signed", "x"}},
       "INVALID_INPUT: Unknown eTIMS document field"},
      {{{"attempts", 3}, {"foo", 1}}, "INVALID_INPUT: Unknown eTIMS document field"},
      {Json::array(), "INVALID_INPUT: Choose document fields to update"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(update(id, c.patch)), c.outcome) << c.patch.dump();
  }
  // Columns come back joined by spaces, with a dash for NULL: still no attempts, no error code and
  // the state the document was queued in.
  EXPECT_EQ(column("SELECT attempts AS a,error_code AS b,state AS c FROM etims_outbox"),
            "0 - pending_etims");
  // 1,000,000 is the highest count accepted, one below the refused case above. The reference comes
  // back trimmed, from "  S-2 " to "S-2".
  const Json doc = ok("etimsUpdateDoc", {id,
                                         {{"state", "PENDING"},
                                          {"attempts", 1'000'000},
                                          {"error", "Timed out"},
                                          {"nextAttemptAt", "2024-03-01T10:00:00Z"},
                                          {"ref", "  S-2 "}}});
  EXPECT_EQ(doc["state"], "PENDING");
  EXPECT_EQ(doc["attempts"], 1'000'000);
  EXPECT_EQ(doc["ref"], "S-2");
  // Null clears a text column, here the "Timed out" set just before.
  EXPECT_EQ(ok("etimsUpdateDoc", {id, {{"error", nullptr}}})["error"], nullptr);
  // The patch is an empty object, which is valid in itself, so the refusal comes from the lookup
  // of the document.
  EXPECT_EQ(outcome(update("missing", Json::object())), "INVALID_INPUT: eTIMS document not found");
}

// An empty list of lines does not match the invoice's single line and is refused. A line that
// gives only its name is accepted and filled in from the invoice, so its total reads 1,160, which
// is 1,000 plus 160 VAT.
TEST_F(ResultsTest, ASalesPayloadPatchIsHeldToTheInvoice) {
  const std::string id = queued(sale_input(invoice(), "S-1"));
  EXPECT_EQ(outcome(update(id, {{"payload", {{"lines", Json::array()}}}})),
            "INVALID_INPUT: The fiscal lines must match the invoice");
  const Json doc = ok("etimsUpdateDoc", {id, {{"payload", {{"lines", {{{"name", "Flour"}}}}}}}});
  EXPECT_EQ(doc["payload"]["lines"][0]["lineTotal"], 1'160);
}

TEST_F(ResultsTest, ASaleIsSignedOnceOnTheRowAndOnTheInvoice) {
  const std::string invoice_id = invoice();
  const std::string id = queued(sale_input(invoice_id, "S-1"));
  // Sets a next attempt so that the null expected after completion proves it was cleared. The word
  // "later" passes because this column takes any text.
  ASSERT_TRUE(update(id, {{"state", "SUBMITTED"}, {"nextAttemptAt", "later"}}));
  const Json first = ok("etimsCompleteDoc", {id,
                                             {{"signed", test_support::fixture_signature("CU-1")},
                                              {"offlineUrl", "https://offline.example/1"}}});
  EXPECT_EQ(first["state"], "COMPLETED");
  EXPECT_EQ(first["nextAttemptAt"], nullptr);
  EXPECT_EQ(first["offlineUrl"], "https://offline.example/1");
  EXPECT_EQ(first["signed"], test_support::fixture_signature("CU-1"));
  // Completing again answers the document as it stands, the first signature kept.
  EXPECT_EQ(ok("etimsCompleteDoc", {id, {{"signed", test_support::fixture_signature("CU-2")}}}),
            first);
  // The invoice must show the first number too, not the CU-2 of the repeated call.
  EXPECT_EQ(ok("getInvoice", {invoice_id})["etims"]["invoiceNumber"], "CU-1");
  EXPECT_EQ(outcome(update(id, {{"attempts", 1}})),
            "INVALID_INPUT: This eTIMS document is signed by KRA and cannot change");
  // A direct UPDATE gets past the checks in the C++ code, so this refusal comes from the database
  // itself.
  EXPECT_EQ(sql_execute(db(), "UPDATE etims_outbox SET attempts=2").error().code, "RECORD_KEPT");
  // Signing a sale makes no credit note entry; that path belongs to credit notes alone.
  EXPECT_EQ(column("SELECT COUNT(*) AS n FROM entries WHERE memo LIKE 'Credit note %'"), "0");
}

// Two kinds of refusal are told apart: a number or link that is present but blank gets the
// signature message, while an absent member or an unknown receipt label gets the general message
// about fields. The 257-byte number is one over the limit.
TEST_F(ResultsTest, ASignatureNeedsItsNumberAndLink) {
  const std::string id = queued(sale_input(invoice(), "S-1"));
  struct Case {
    Json signed_data;
    std::string outcome;
  };
  const std::string missing =
      "INVALID_INPUT: KRA's signature is missing the CU invoice number or the verification link";
  const std::string fields = "INVALID_INPUT: " + std::string(core::kCheckFields);
  const std::vector<Case> cases = {
      {{{"invoiceNumber", "  "}, {"etimsUrl", "https://x"}}, missing},
      {{{"invoiceNumber", "CU-1"}, {"etimsUrl", ""}}, missing},
      {{{"invoiceNumber", std::string(257, 'C')}, {"etimsUrl", "https://x"}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {{{"invoiceNumber", "CU-1"}}, fields},
      {{{"invoiceNumber", "CU-1"}, {"etimsUrl", "https://x"}, {"receiptLabel", "XX"}}, fields},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(run("etimsCompleteDoc", {id, {{"signed", c.signed_data}}})), c.outcome)
        << c.signed_data.dump();
  }
  EXPECT_EQ(outcome(run("etimsCompleteDoc", {id, {{"offlineUrl", "x"}}})), fields);
  // After all the refusals the document is still in its queued state, so the valid completion
  // below starts from a clean row.
  EXPECT_EQ(column("SELECT state AS s FROM etims_outbox"), "pending_etims");
  // The two values in order read too.
  EXPECT_EQ(outcome(run("etimsCompleteDoc",
                        {id, Json::array({test_support::fixture_signature("CU-1"), nullptr})})),
            "ok");
}

TEST_F(ResultsTest, ASignedCreditNoteIsBookedAgainstItsInvoice) {
  const std::string invoice_id = invoice();  // 1,160 unpaid
  signed_sale(invoice_id, "S-1");
  // 1,000 plus 160 VAT credits the whole invoice of 1,160, and the payload's date becomes the date
  // of the entry.
  const std::string id =
      queued(credit_input(invoice_id, "CN-1", "S-1", 1'000, 160, {{"date", "2024-02-15"}}));
  const Json doc =
      ok("etimsCompleteDoc", {id, {{"signed", test_support::fixture_signature("CU-9")}}});
  EXPECT_EQ(doc["errorCode"], nullptr);
  const std::string entry = credit_entry();
  // The three amounts add up to zero: -1,160 on account 1100 against 1,000 on 4000 and 160 on
  // 2100.
  EXPECT_EQ(entry_lines(entry), "1100 -1160 - contact -; 4000 1000 - - -; 2100 160 - - -");
  // The rate 1600 stands for 16 percent, as 1,000 x 1600 / 10,000 = 160. Base and tax are negative
  // because they reduce the sale's VAT.
  EXPECT_EQ(entry_vat(entry), "standard 1600 -1000 -160");
  EXPECT_EQ(column("SELECT date AS a,memo AS b,source_ref AS c FROM entries WHERE id=?", {entry}),
            "2024-02-15 Credit note CU-9 for INV-0001 \xE2\x80\x94 Example Traders INV-0001");
  const Json read = ok("getInvoice", {invoice_id});
  // No payment was made; the credit of 1,160 alone covers the invoice and turns it to paid.
  EXPECT_EQ(read["status"], "paid");
  EXPECT_EQ(read["credited"], 1'160);
  // An eTIMS credit note lives in the outbox and the ledger and adds no row to the credit_notes
  // table.
  EXPECT_EQ(column("SELECT COUNT(*) AS n FROM credit_notes"), "0");
  EXPECT_EQ(outcome(run("etimsPostCreditNote", {id})),
            "INVALID_INPUT: This credit note is already in the books");
}

TEST_F(ResultsTest, ACreditNoteTheBooksRefuseIsKeptUnpostedAndBookedLater) {
  const std::string invoice_id = invoice();
  signed_sale(invoice_id, "S-1");
  const std::string id =
      queued(credit_input(invoice_id, "CN-1", "S-1", 500, 80, {{"date", "2024-02-15"}}));
  // The lock falls after the credit note's date of 15 February, so the books must refuse the
  // booking at completion.
  ASSERT_TRUE(call("setLockDate", R"(["2024-02-20"])"));
  const Json doc =
      ok("etimsCompleteDoc", {id, {{"signed", test_support::fixture_signature("CU-9")}}});
  const std::string lock_sentence =
      "Books are locked up to 2024-02-20; this transaction cannot be changed";
  // The signature stands although the booking failed: the state is COMPLETED, and the refusal's
  // own words are kept as the error.
  EXPECT_EQ(doc["state"], "COMPLETED");
  EXPECT_EQ(doc["errorCode"], "unposted");
  EXPECT_EQ(doc["error"], lock_sentence);
  EXPECT_EQ(credit_entry(), "");
  EXPECT_EQ(column("SELECT json_extract(detail,'$.date') AS a,json_extract(detail,'$.reason') AS b "
                   "FROM audit_log WHERE action='etims.credit_unposted'"),
            "2024-02-15 " + lock_sentence);
  // This refusal and the next leave the credit note unposted; otherwise the valid call after them
  // would be told that it is already in the books.
  EXPECT_EQ(outcome(run("etimsPostCreditNote", {id, "2024-02-31"})),
            "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format");
  EXPECT_EQ(outcome(run("etimsPostCreditNote", {id, nullptr, std::string(4'097, 'n')})),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  const Json posted = ok("etimsPostCreditNote", {id, nullptr, "Booked after the close"});
  EXPECT_EQ(posted["errorCode"], nullptr);
  EXPECT_EQ(posted["error"], nullptr);
  // With no date given, the day after the lock wins over the signed date of 15 February.
  EXPECT_EQ(column("SELECT date AS d FROM entries WHERE id=?", {credit_entry()}), "2024-02-21");
  // The audit entry keeps the booking day beside the signed day, so the shift from 15 to 21
  // February can be traced.
  EXPECT_EQ(column("SELECT json_extract(detail,'$.date') AS a,json_extract(detail,'$.signedDate') "
                   "AS b,json_extract(detail,'$.note') AS c FROM audit_log "
                   "WHERE action='etims.credit_posted'"),
            "2024-02-21 2024-02-15 Booked after the close");
  // 500 plus 80 credits 580 of 1,160, so half of the invoice stays open.
  EXPECT_EQ(ok("getInvoice", {invoice_id})["status"], "partially_paid");
  EXPECT_EQ(outcome(run("etimsPostCreditNote", {id})),
            "INVALID_INPUT: This credit note is already in the books");
  // The sale is signed as well, but its kind rules it out before its error code is looked at.
  EXPECT_EQ(outcome(run("etimsPostCreditNote", {column("SELECT id FROM etims_outbox WHERE "
                                                       "kind='sale'")})),
            "INVALID_INPUT: Only a credit note KRA signed can be recorded");
}

TEST_F(ResultsTest, ACreditNoteWithoutADateIsBookedOnTheBooksToday) {
  const std::string invoice_id = invoice();
  signed_sale(invoice_id, "S-1");
  // This credit note is queued but never signed, so posting it is refused for its state and not
  // its kind.
  const std::string pending = queued(credit_input(invoice_id, "CN-0", "S-1", 10, 0));
  EXPECT_EQ(outcome(run("etimsPostCreditNote", {pending})),
            "INVALID_INPUT: Only a credit note KRA signed can be recorded");
  // The payload has a reason but no date, so the booking falls back to the day the test's books
  // take as today, 2024-03-01.
  const std::string id =
      queued(credit_input(invoice_id, "CN-1", "S-1", 100, 16, {{"reason", "Returned"}}));
  ASSERT_TRUE(complete(id, "CU-3"));
  EXPECT_EQ(column("SELECT date AS d FROM entries WHERE id=?", {credit_entry()}), "2024-03-01");
}

TEST_F(ResultsTest, TheVatAnalysisIsScaledToTheDocumentWithTheRemainderOnTheLargest) {
  const Json std_line = line(1'000, 1'600, 2);
  Json zero_line = line(1'000, 0, 2);
  zero_line["taxClass"] = "zero_rated";
  // Two lines of 2 x 1,000 give a base of 2,000 in each class; only the standard one bears VAT,
  // 2,000 x 16 percent = 320.
  const std::string invoice_id = invoice({std_line, zero_line});  // 4,000 + 320
  signed_sale(invoice_id, "S-1", 4'000, 320);
  struct Case {
    std::int64_t subtotal;
    std::int64_t tax;
    Json payload;
    std::string vat;
  };
  // Without usable unit prices a class gets its share of the invoice: 2,000 x 1,000 / 4,000 = 500.
  // In the last case the lines have prices, so 116 splits into 100 plus 16 VAT and 2 x 100 goes to
  // the zero-rated class. The three credits come to 1,080, 1,081 and 316, together 2,477 of the
  // invoice's 4,320, so all of them fit on the one invoice.
  const std::vector<Case> cases = {
      // No unit prices: the invoice's analysis, halved.
      {1'000,
       80,
       {{"lines", {{{"taxType", "B"}, {"quantity", 1}}}}},
       "standard 1600 -500 -80; zero_rated 0 -500 0"},
      // 500.5 each rounds up to 501; the unit over goes off the later class.
      {1'001, 80, Json::object(), "standard 1600 -501 -80; zero_rated 0 -500 0"},
      // The payload's own lines, VAT inside the amount at the invoice's rate.
      {300,
       16,
       {{"lines",
         {{{"taxType", "B"}, {"quantity", 1}, {"unitPrice", 116}},
          {{"taxType", "C"}, {"quantity", 2}, {"unitPrice", 100}}}}},
       "standard 1600 -100 -16; zero_rated 0 -200 0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each credit note a reference of its own, and the signature below uses the
    // same number.
    const std::string id = queued(
        credit_input(invoice_id, "CN-" + std::to_string(++n), "S-1", c.subtotal, c.tax, c.payload));
    ASSERT_TRUE(complete(id, "CU-" + std::to_string(n)));
    // Read inside the loop because credit_entry answers only the latest entry.
    EXPECT_EQ(entry_vat(credit_entry()), c.vat) << c.payload.dump();
  }
}

TEST_F(ResultsTest, ItemLinesWithoutAQuantityAreCountedAsSkipped) {
  const std::string invoice_id = invoice({line(100, 1'600, 3)});
  give_items(invoice_id, {"item-1"});
  signed_sale(invoice_id, "S-1", 300, 48);
  const std::string id = queued(
      credit_input(invoice_id, "CN-1", "S-1", 100, 16,
                   {{"lines", {{{"itemId", "item-1"}, {"quantity", 1}}, {{"name", "no item"}}}}}));
  // Index 2 is one past the two queued lines, so json_set appends a third. Its quantity is the
  // text "1" and not a number, and json() makes SQLite store the line as an object instead of a
  // quoted string.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE etims_outbox SET payload_json=json_set(payload_json,"
                          "'$.lines[2]',json('{\"itemId\":\"item-1\",\"quantity\":\"1\"}')) "
                          "WHERE id=?",
                          {id}));
  ASSERT_TRUE(complete(id, "CU-1"));
  // Only the appended line counts as skipped: the first has a numeric quantity, and the second
  // names no item at all.
  EXPECT_EQ(column("SELECT json_extract(detail,'$.lines') AS n FROM audit_log "
                   "WHERE action='etims.credit_line_skipped'"),
            "1");
}

TEST_F(ResultsTest, OnlyARejectedDocumentIsDiscardedAndItFreesTheInvoice) {
  const std::string invoice_id = invoice();
  const std::string id = queued(sale_input(invoice_id, "S-1"));
  ASSERT_TRUE(update(id, {{"state", "PENDING"}}));
  EXPECT_EQ(outcome(run("etimsDiscardDoc", {id})),
            "INVALID_INPUT: Only eTIMS documents KRA rejected can be removed");
  const std::string edit = "UPDATE invoices SET customer_name='Other' WHERE id=?";
  // While the document is open the database refuses a change to its invoice, even to the
  // customer's name.
  const auto locked = sql_execute(db(), edit, {invoice_id});
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().code, "RECORD_KEPT");
  // A direct DELETE of the pending document is refused by the database too, not just by
  // etimsDiscardDoc.
  EXPECT_EQ(sql_execute(db(), "DELETE FROM etims_outbox").error().code, "RECORD_KEPT");
  ASSERT_TRUE(update(id, {{"state", "FAILED"}}));
  // The failed state alone frees the invoice for editing; the document has not been discarded yet.
  EXPECT_TRUE(sql_execute(db(), edit, {invoice_id}));
  EXPECT_EQ(ok("etimsDiscardDoc", {id}), nullptr);
  EXPECT_EQ(column("SELECT COUNT(*) AS n FROM etims_outbox"), "0");
  // The row is gone after the first discard, so a second one finds no document and does not
  // quietly succeed.
  EXPECT_EQ(outcome(run("etimsDiscardDoc", {id})), "INVALID_INPUT: eTIMS document not found");
}

}  // namespace
}  // namespace tavoro::db
