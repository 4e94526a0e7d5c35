/*
 * Runs voiding and replacing through the dispatched methods against a real database and then
 * counts journal entries and bills. The counts matter as much as the replies: a refusal must leave
 * no entry behind, and a void must post exactly one reversal for each live entry. Bills from the
 * fixture are dated 2024-02-01 and the usual void date is 2024-02-10, so a test names a date only
 * when the date is its subject.
 */
#include "db/purchases/bills/void_bill.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BillIssueTest;

class VoidBillTest : public BillIssueTest {
 public:
  Json voided(const Json& id, std::string_view date = "2024-02-10",
              std::string_view reason = "Entered twice") {
    return answered("voidBill", {id, Json(date), Json(reason)});
  }

  std::string void_refusal(const Json& id, std::string_view date, std::string_view reason) {
    return refusal("voidBill", {id, Json(date), Json(reason)});
  }

  // A manual journal of 100 from rent to cash, by entry id.
  std::string journal(std::string_view date) {
    // The two amounts, 100 and −100, sum to zero, as a journal entry must.
    const Json draft = {{"date", date},
                        {"memo", "Adjustment"},
                        {"source", "manual"},
                        {"lines",
                         {{{"accountId", account("6100")}, {"amount", 100}},
                          {{"accountId", account("1000")}, {"amount", -100}}}}};
    return answered("postEntry", {draft})["id"].get<std::string>();
  }
};

TEST_F(VoidBillTest, RefusesBeforeWritingAnything) {
  const Json bill = issued(bill_input({bill_line("6200", 1'000)}));
  Json etims = issued(bill_input({bill_line("6200", 2'000)}));
  exec("INSERT INTO etims_purchases(id,fetched_at) VALUES('kra-1','2024-02-01T00:00:00Z')");
  // The bill is issued in the ordinary way and then linked to the eTIMS purchase by SQL, since
  // only the link matters to the void.
  ASSERT_TRUE(sql_execute(db(), "UPDATE bills SET etims_purchase_id='kra-1' WHERE id=?",
                          {etims["id"].get<std::string>()}));
  struct Case {
    const char* name;
    Json id;
    std::string date;
    std::string reason;
    std::string_view message;
  };
  // Each row has one thing wrong and everything else right. 30 February has the right form but
  // does not exist, and 31 January is one day before the bill.
  const std::vector<Case> cases = {
      {"blank reason", bill["id"], "2024-02-10", " \t ", "Give a reason for voiding the bill"},
      {"long reason", bill["id"], "2024-02-10", std::string(4'097, 'r'), core::kTextTooLong},
      {"not a date", bill["id"], "2024-02-30", "Wrong", "Enter a valid date in YYYY-MM-DD format"},
      {"day before the bill", bill["id"], "2024-01-31", "Wrong",
       "The reversal date cannot precede the bill, dated 2024-02-01. Void it on that day or "
       "later"},
      {"unknown bill", Json("no-such-bill"), "2024-02-10", "Wrong", "Bill not found"},
      {"eTIMS purchase", etims["id"], "2024-02-10", "Wrong",
       "This accepted eTIMS purchase is a fiscal record and cannot be voided"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(void_refusal(c.id, c.date, c.reason), c.message);
  }
  // The two entries are those of the two issued bills, so none of the six refusals posted a
  // reversal.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE status='void'"), 0);
  // The bill's own date is allowed.
  EXPECT_EQ(voided(bill["id"], "2024-02-01")["status"], "void");
}

TEST_F(VoidBillTest, ReversesTheBillAndItsLiveAdjustmentsOnce) {
  const Json bill = issued(bill_input({bill_line("6200", 1'000)}));
  const std::string bill_id = bill["id"];
  const std::string live = journal("2024-02-02");
  const std::string undone = journal("2024-02-03");
  // Reversed before the bill is voided, so this adjustment is no longer live when the void looks
  // for them.
  answered("reverseEntry", {Json(undone), nullptr});
  for (const std::string& entry : {live, undone}) {
    // The adjustments are attached by SQL, as both are plain manual journals that know nothing of
    // the bill.
    ASSERT_TRUE(sql_execute(db(), "INSERT INTO bill_adjustments(bill_id,entry_id) VALUES(?,?)",
                            {bill_id, entry}));
  }
  const Json done = voided(bill["id"]);
  EXPECT_EQ(done["status"], "void");
  EXPECT_EQ(done["voidReason"], "Entered twice");
  ASSERT_TRUE(done["reversalEntryId"].is_string());
  const std::string reversal = done["reversalEntryId"];
  // The bill's entry with its signs turned: 1,000 of expense and 160 of VAT come off, and 1,160
  // goes back against payables. −1,000 − 160 + 1,160 = 0.
  EXPECT_EQ(entry_lines(reversal),
            "6200 -1000 Printer paper - -; "
            "1300 -160 VAT Standard-rated - -; 2000 1160 - contact -");
  EXPECT_EQ(rows_text("SELECT date AS a,memo AS b,reverses_id=? AS c FROM entries WHERE id=?",
                      {bill["entryId"].get<std::string>(), reversal}),
            "2024-02-10 Entered twice 1");
  // The live adjustment is reversed with the bill; the undone one is left alone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE reverses_id IS NOT NULL"), 3);
  // The adjustment's reversal carries the reason given for the bill as its memo.
  EXPECT_EQ(rows_text("SELECT memo FROM entries WHERE reverses_id=?", {live}), "Entered twice");
  // The void claims the bill and its supplier's credit; the journal adds the
  // entries it reverses.
  EXPECT_EQ(rows_text("SELECT group_concat(doc,' ') FROM (SELECT c.doc FROM claim_docs c "
                      "JOIN doc_claims s ON s.id=c.claim_id WHERE s.action='void' ORDER BY c.doc)"),
            "bill:" + bill_id + " entry:" + bill["entryId"].get<std::string>() + " entry:" + live +
                " suppliercredit:" + supplier());

  // Voiding again changes nothing, whatever the reason.
  EXPECT_EQ(voided(bill["id"], "2024-03-01", "Another reason"), done);
  // Three originals (the bill and two journals) and three reversals. The second void, with a later
  // date and another reason, added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 6);
}

// A draft has no journal entry, so voiding changes only its status and reason. It also ends the
// draft: issuing it afterwards is refused.
TEST_F(VoidBillTest, ADraftIsVoidedWithNothingToReverse) {
  const std::string id = drafted(bill_input({bill_line("6200", 1'000)}));
  const Json done = voided(Json(id));
  EXPECT_EQ(done["status"], "void");
  EXPECT_TRUE(done["reversalEntryId"].is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(refusal("issueBill", {Json(id)}), kBillAwaitingOrVoid);
}

TEST_F(VoidBillTest, ABillMistypedYearsAheadIsVoidedOnItsOwnDate) {
  Json input = bill_input({bill_line("6200", 1'000)});
  input["issueDate"] = "2034-02-01";
  input["dueDate"] = "2034-03-01";
  const Json bill = issued(input);
  // The usual date falls ten years before the bill's and is refused, which leaves the bill's own
  // date as the earliest one possible.
  EXPECT_EQ(void_refusal(bill["id"], "2024-02-10", "Wrong year"),
            "The reversal date cannot precede the bill, dated 2034-02-01. Void it on that day or "
            "later");
  EXPECT_EQ(voided(bill["id"], "2034-02-01", "Wrong year")["status"], "void");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE date='2034-02-01'"), 2)
      << "the bill and its reversal, netting to nothing on the one day";
}

// The lock is checked when the reversal is posted, deep inside the write. The bill must read as
// open afterwards, which shows that the refusal undid the whole write and not just the entry.
TEST_F(VoidBillTest, AVoidDateInALockedPeriodLeavesTheBillOpen) {
  const Json bill = issued(bill_input({bill_line("6200", 1'000)}));
  answered("setLockDate", {Json("2024-02-15")});
  // Uses `method` to get the whole reply, because the error code is compared here rather than the
  // message.
  const auto reply = method("voidBill", {bill["id"], Json("2024-02-10"), Json("Late")});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(answered("getBill", {bill["id"]})["status"], "open");
  // One day after the lock date the same void goes through.
  EXPECT_EQ(voided(bill["id"], "2024-02-16")["status"], "void");
}

class ReplaceBillTest : public BillIssueTest {
 public:
  // The date and reason belong to the reversal of the old bill; the new bill's own date is inside
  // `input`.
  Json replacement(Json input) {
    return {{"input", std::move(input)}, {"date", "2024-02-10"}, {"reason", "Wrong amount"}};
  }
};

TEST_F(ReplaceBillTest, VoidsTheOldBillAndIssuesTheNewOneWithItsElections) {
  const std::string old_id = drafted(bill_input({bill_line("6200", 10'000)}));
  const Json elections = {{{"code", "professional_resident"}, {"note", "Consultancy"}}};
  // Set while the bill is still a draft, then issued with it, so the old bill is already posted
  // with its elections when it is replaced.
  answered("setBillWithholding", {{{"billId", old_id}, {"elections", elections}}});
  answered("issueBill", {Json(old_id)});

  const Json fresh =
      answered("replaceBill", {Json(old_id), replacement(bill_input({bill_line("6200", 9'000)}))});
  EXPECT_EQ(fresh["status"], "open");
  EXPECT_EQ(fresh["replacesId"], old_id);
  EXPECT_EQ(fresh["number"], "BILL-0002");
  // 9,000 plus 16% VAT of 1,440.
  EXPECT_EQ(fresh["total"], 10'440);
  const Json old = answered("getBill", {Json(old_id)});
  EXPECT_EQ(old["status"], "void");
  EXPECT_EQ(old["voidReason"], "Wrong amount");
  // Asked under the new bill's id: the replacement input never mentions elections, so they can
  // only have come from the old bill.
  EXPECT_EQ(answered("billWithholding", {fresh["id"]})["elections"],
            core::parse_json(R"([{"code":"professional_resident","lineIndex":null,)"
                             R"("amountOverride":null,"note":"Consultancy"}])"));
}

TEST_F(ReplaceBillTest, ABadNewInputLeavesTheOldBillPosted) {
  const Json old = issued(bill_input({bill_line("6200", 1'000)}));
  Json bad_line = bill_line("6200", 1'000);
  // This account is refused only after the old bill has been voided within the same write, so the
  // test depends on that void being rolled back.
  bad_line["accountId"] = account("2000");  // payables is no purchase account
  EXPECT_EQ(refusal("replaceBill", {old["id"], replacement(bill_input({bad_line}))}),
            "Choose an expense, stock or asset account");
  // Date and reason are missing, so this one is refused while the argument is read, before any
  // write starts.
  EXPECT_EQ(refusal("replaceBill", {old["id"], {{"input", bill_input({})}}}), core::kCheckFields);
  // The whole bill is compared, not just its status, so a leftover void reason or reversal id
  // would show up too.
  EXPECT_EQ(answered("getBill", {old["id"]}), old);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);
}

TEST_F(ReplaceBillTest, ADraftOrAVoidBillIsReplacedToo) {
  const std::string draft = drafted(bill_input({bill_line("6200", 1'000)}));
  const Json from_draft =
      answered("replaceBill", {Json(draft), replacement(bill_input({bill_line("6200", 900)}))});
  EXPECT_EQ(from_draft["replacesId"], draft);
  // The void old bill stays as it is; the new one is still made and linked.
  const Json again =
      answered("replaceBill", {Json(draft), replacement(bill_input({bill_line("6200", 800)}))});
  // A void bill can be replaced more than once: both new bills point to the same draft.
  EXPECT_EQ(again["replacesId"], draft);
  EXPECT_EQ(again["status"], "open");
  // One entry for each of the two new bills. The old draft never had one, so its void posted
  // nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 2);
}

// A reference already in use is refused whether its holder is an unrelated draft or the very bill
// being replaced. Without that check, creating the bill would answer the existing one, which would
// then be linked and issued as the replacement.
TEST_F(ReplaceBillTest, AReferenceOfAnotherBillIsRefused) {
  const Json old = issued(bill_input({bill_line("6200", 1'000)}));
  Json other_input = bill_input({bill_line("6200", 700)});
  other_input["externalRef"] = "SUP-77";
  const std::string other = drafted(other_input);
  Json own_input = bill_input({bill_line("6200", 1'000)});
  own_input["externalRef"] = "SUP-1";
  const Json own = issued(own_input);
  // The input another bill was made from, and the old bill's own input.
  EXPECT_EQ(refusal("replaceBill", {old["id"], replacement(other_input)}),
            "This reference belongs to a different bill");
  EXPECT_EQ(refusal("replaceBill", {own["id"], replacement(own_input)}),
            "This reference belongs to a different bill");
  // Still a draft and still unlinked: it was not taken over as the replacement.
  EXPECT_EQ(answered("getBill", {Json(other)})["status"], "draft");
  EXPECT_EQ(answered("getBill", {Json(other)})["replacesId"], nullptr);
  EXPECT_EQ(answered("getBill", {old["id"]}), old);
  EXPECT_EQ(answered("getBill", {own["id"]}), own);

  // Repeating one replacement answers the bill it made.
  Json fresh_input = bill_input({bill_line("6200", 900)});
  fresh_input["externalRef"] = "SUP-90";
  const Json fresh = answered("replaceBill", {old["id"], replacement(fresh_input)});
  // The second call finds the bill made by the first one under SUP-90, sees that it replaces the
  // same old bill, and answers it unchanged.
  EXPECT_EQ(answered("replaceBill", {old["id"], replacement(fresh_input)}), fresh);
  // The old bill, the draft, the bill with its own reference and one replacement; the repeat made
  // no fifth.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 4);
}

}  // namespace
}  // namespace tavoro::db
