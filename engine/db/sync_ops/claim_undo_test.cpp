// Undoing this device's lost claims through the ruling: the claim's entries
// reversed once under the lost claim, whatever has been locked since; the
// invoice a lost payment had settled owed again; a claim built on a lost entry
// lost with it; and each loss listed among the conflicts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/sales/testing/sales_fixture.hpp"
#include "db/stock/testing/stock_fixture.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

// Runs the ruling on claims through the engine's own commands and reads the outcome back from the
// tables with SQL. Sync is turned on first, so that later writes carry claims; a test then writes
// its documents, puts a lock day in meta under sync.locked, calls syncRule and checks its kept and
// lost counts, the reversing entries and the conflict rows. A claim dated on or before the lock
// day loses, and so does one built on it. One test calls no ruling and checks instead that a
// planned claim is the one a command takes.
class ClaimUndoTest : public SalesTest {
 public:
  void SetUp() override {
    SalesTest::SetUp();
    // Comes before any test writes, so that the entries posted later have a claim_id for claim_of
    // to find.
    ok("syncTurnOn", {turn_on_json(false)});
  }

  // An unknown code gives an empty text and no failure here, since rows_text returns "" when no
  // row matches; the error would show only where the id is used.
  std::string account(std::string_view code) {
    return rows_text("SELECT id FROM accounts WHERE code=?", {std::string(code)});
  }

  // Sends everything written so far and has the space take it.
  void send_all() {
    // A null batch means nothing waits to be sent, and then there is no "through" position to
    // acknowledge.
    const Json batch = ok("syncRead", {});
    if (!batch.is_null()) ok("syncAck", {batch["through"]});
  }

  // A manual entry of 100 from sales to cash, by id.
  std::string journal(std::string_view date, std::string_view memo) {
    const Json draft = {{"date", date},
                        {"memo", memo},
                        {"source", "manual"},
                        {"lines",
                         {{{"accountId", account("1000")}, {"amount", 100}},
                          {{"accountId", account("4000")}, {"amount", -100}}}}};
    return ok("postEntry", {draft})["id"].get<std::string>();
  }

  // The lock in force as the space confirmed it, at the day of the date.
  void locked_on(std::string_view date) {
    // A date that cannot be read ends this helper before the lock is written. ASSERT_TRUE leaves
    // only the helper, so the calling test goes on, marked as failed.
    const auto day = claim_day_number(date);
    ASSERT_TRUE(day);
    // Written straight into meta, apart from the setLockDate command, so that a test can set the
    // confirmed lock and the books' own lock to different days. REPLACE lets a test move the lock.
    exec("INSERT OR REPLACE INTO meta(key,value) VALUES('sync.locked','" + std::to_string(*day) +
         "')");
  }

  std::string claim_of(std::string_view entry_id) {
    return rows_text("SELECT claim_id FROM entries WHERE id=?", {std::string(entry_id)});
  }
};

TEST_F(ClaimUndoTest, ALostPaymentIsReversedUnderItsClaimAndTheInvoiceIsOwedAgain) {
  const Json invoice = created(invoice_input({line(1'000)}));
  // Settles the invoice's claim before the payment is written, so that the ruling below undoes the
  // payment and leaves the invoice standing.
  send_all();
  ok("recordInvoicePayment",
     {invoice["id"],
      {{"date", "2024-02-10"}, {"moneyAccountId", account("1020")}, {"amount", 500}}});
  const std::string paid = rows_text("SELECT entry_id FROM invoice_payments");
  const std::string lost = claim_of(paid);
  // The payment claims its invoice, which the loss names.
  const std::string doc = "invoice:" + invoice["id"].get<std::string>();
  const std::string kept_entry = journal("2024-02-12", "Till float");
  EXPECT_EQ(rows_text("SELECT amount_paid AS a,status AS b FROM invoices"), "500 partially_paid");
  // Noted before the ruling, to show later that the undo is sent in this same transaction and not
  // in a new one.
  const std::string txn = rows_text("SELECT txn FROM doc_claims WHERE id=?", {lost});
  // The books are locked past the payment since: the undo goes through all the same.
  ok("setLockDate", {"2024-02-20"});

  // The lock day itself counts as locked: the payment of 10 February loses and the float of 12
  // February stays. The ruling goes by this day and not by the 20 February given to setLockDate,
  // which would have taken the float as well.
  locked_on("2024-02-10");
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":2,"lost":1})");

  // The undo's id is derived from the id of the entry it reverses, so the test can work it out,
  // and undoing the same entry again would give the same id.
  const std::string undo = core::stable_id("undo|" + paid);
  // The undo keeps the payment's own date, although that day is locked, and carries the lost claim
  // instead of a new one.
  EXPECT_EQ(rows_text("SELECT date AS a,source AS b,reverses_id AS c,claim_id AS d,"
                      "substr(memo,1,8) AS e FROM entries WHERE id=?",
                      {undo}),
            "2024-02-10 conflict " + paid + " " + lost + " Undone: ");
  // Every line of the payment, negated.
  EXPECT_EQ(rows_text("SELECT count(*) FROM entry_lines WHERE entry_id=?", {undo}),
            rows_text("SELECT count(*) FROM entry_lines WHERE entry_id=?", {paid}));
  // Summed by account, because two balanced entries add up to zero in total even if the undo hit
  // the wrong accounts. No row left means that each account is back where it was.
  EXPECT_EQ(rows_text("SELECT account_id FROM entry_lines WHERE entry_id IN (?,?) GROUP BY "
                      "account_id HAVING sum(amount)<>0",
                      {paid, undo}),
            "");
  EXPECT_EQ(rows_text("SELECT sum(amount) FROM entry_lines WHERE entry_id IN (?,?)", {paid, undo}),
            "0");
  EXPECT_EQ(rows_text("SELECT live FROM entry_state WHERE entry_id=?", {paid}), "0");
  EXPECT_EQ(rows_text("SELECT amount_paid AS a,status AS b FROM invoices"), "0 issued");

  EXPECT_EQ(rows_text("SELECT standing AS a,txn AS b FROM doc_claims WHERE id=?", {lost}),
            "lost " + txn);
  // The text ends in a space because the winner is empty: the claim lost to the lock, not to
  // another claim.
  EXPECT_EQ(rows_text("SELECT reason AS a,winner AS b FROM claim_losses"), "locked ");
  EXPECT_EQ(rows_text("SELECT kind AS a,doc AS b,winner AS c,detail_json AS d FROM sync_conflicts "
                      "WHERE id=?",
                      {lost}),
            "locked " + doc + " - {\"undone\":[\"" + paid + "\"],\"docs\":[\"" + doc + "\"]}");
  // The undoing travels in the lost claim's own transaction, with the loss.
  EXPECT_EQ(
      rows_text("SELECT DISTINCT txn FROM sync_outbox WHERE tbl IN ('entries','claim_losses') "
                "AND pk IN (?,?)",
                {"[\"" + undo + "\"]", "[\"" + lost + "\"]"}),
      txn);
  EXPECT_EQ(rows_text("SELECT standing FROM doc_claims WHERE id=?", {claim_of(kept_entry)}),
            "pending");

  // A second ruling finds nothing more to undo.
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":2,"lost":0})");
  EXPECT_EQ(rows_text("SELECT count(*) FROM entries WHERE source='conflict'"), "1");
  // Once sent, the claim lets go of its transaction but stays lost.
  send_all();
  EXPECT_EQ(rows_text("SELECT standing AS a,txn AS b FROM doc_claims WHERE id=?", {lost}),
            "lost -");
}

// The reversal is dated 5 March, after the lock day of 29 February, so its own date would let it
// stand. It loses only because it reverses an entry whose claim is lost.
TEST_F(ClaimUndoTest, AReversalOfALostEntryLosesWithItAsDependent) {
  const std::string first = journal("2024-02-05", "Float");
  const std::string reversal = ok("reverseEntry", {first, "2024-03-05"})["id"].get<std::string>();
  const std::string first_claim = claim_of(first);
  const std::string second_claim = claim_of(reversal);
  // With one shared claim there would be nothing to depend on, and the checks below would prove
  // nothing.
  ASSERT_NE(first_claim, second_claim);

  locked_on("2024-02-29");
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":0,"lost":2})");
  // Sorted by reason, "dependent" comes before "locked", so the second claim's row is first. Its
  // winner column names the claim it fell with.
  EXPECT_EQ(rows_text("SELECT claim_id AS a,reason AS b,winner AS c FROM claim_losses ORDER BY "
                      "reason"),
            second_claim + " dependent " + first_claim + "; " + first_claim + " locked ");
  EXPECT_EQ(rows_text("SELECT doc AS a,winner AS b FROM sync_conflicts WHERE id=?", {second_claim}),
            "entry:" + first + " " + first_claim);
  // The ids have no known order, so min and max put them in the order the query returns. Each
  // entry gets its own undo: on cash, 100 and -100 are followed by -100 and 100.
  EXPECT_EQ(
      rows_text("SELECT reverses_id FROM entries WHERE source='conflict' ORDER BY reverses_id", {}),
      std::min(first, reversal) + "; " + std::max(first, reversal));
  // Both entries and both undoings cancel out.
  EXPECT_EQ(rows_text("SELECT sum(amount) FROM entry_lines l JOIN accounts a ON a.id=l.account_id "
                      "WHERE a.code='1000'"),
            "0");
}

TEST_F(ClaimUndoTest, APayRunPostedUnderALostApprovalIsMarkedReversedByTheUndo) {
  // Two runs posted by approvals; the second run was posted again under a
  // claim that stands, so only the first is reversed by the loss.
  const auto approve = [&](std::string_view approval, std::string_view run, std::string_view date) {
    // Declared outside the transaction because its callback can return only a Status.
    std::string entry_id;
    // The documents are claimed before the entry is posted, in the same transaction, so that the
    // entry falls under the approval's claim.
    const auto done = write_transaction(books(), [&](BooksContext& inner) -> Status {
      TAVORO_TRY(claim_documents(inner, {"approval:" + std::string(approval)}, "approval.decide",
                                 Json::object()));
      EntryDraft draft;
      draft.date = std::string(date);
      draft.memo = "Payroll";
      draft.source = core::EntrySource::Payroll;
      draft.source_ref = std::string(run);
      draft.lines = {{account("6900"), 100, {}, {}, {}}, {account("1020"), -100, {}, {}, {}}};
      const JournalEntry posted = TAVORO_TRY(post_entry(inner, std::move(draft)));
      entry_id = posted.meta.id;
      return {};
    });
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(done) << done.error().message;
    return entry_id;
  };
  const std::string first = approve("A1", "run-1", "2024-01-31");
  const std::string second = approve("A2", "run-2", "2024-01-31");
  // Shares the source_ref "run-2" with the entry before it, but is dated after the lock day, so
  // its claim is the one kept while the two of 31 January are lost.
  const std::string again = approve("A3", "run-2", "2024-03-31");
  for (const auto& [run, entry] : {std::pair{"run-1", first}, std::pair{"run-2", second}}) {
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,entry_id,created_at,period_start,period_end) VALUES(?,"
        "'2024-01','monthly','2024-01-31','regular','approved','{}','{}','Duka',?,'t',"
        "'2024-01-01','2024-01-31')",
        {std::string(run), entry}));
  }
  locked_on("2024-02-29");
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":1,"lost":2})");
  // The row of run-2 names the lost entry, which is undone too, yet it is not marked reversed,
  // because the later entry for the same run still stands.
  EXPECT_EQ(rows_text("SELECT id AS a,reversal_entry_id AS b FROM payroll_runs ORDER BY id"),
            "run-1 " + core::stable_id("undo|" + first) + "; run-2 -");
  EXPECT_EQ(rows_text("SELECT standing FROM doc_claims WHERE id=?", {claim_of(again)}), "pending");
}

TEST_F(ClaimUndoTest, ALossThatCannotBeUndoneStopsTheRulingAndLeavesTheClaimPending) {
  const std::string first = journal("2024-02-05", "Float");
  // The second's account is archived since, so its reversal breaks a posting rule.
  const Json draft = {{"date", "2024-02-06"},
                      {"memo", "Charges"},
                      {"source", "manual"},
                      {"lines",
                       {{{"accountId", account("6900")}, {"amount", 100}},
                        {{"accountId", account("1000")}, {"amount", -100}}}}};
  const std::string second = ok("postEntry", {draft})["id"].get<std::string>();
  exec("UPDATE accounts SET archived=1 WHERE code='6900'");
  // Taken before the ruling, as the mark that later transactions must pass.
  const std::string txn = rows_text("SELECT txn FROM tavoro_sync_context");

  locked_on("2024-02-29");
  EXPECT_EQ(refusal("syncRule", {}).substr(0, 17), "ARCHIVED_ACCOUNT:");
  // Losses are settled claim by claim: the first keeps its undo and its conflict row, while the
  // second's failed undo leaves no entry behind and its claim still pending.
  EXPECT_EQ(rows_text("SELECT standing FROM doc_claims WHERE id=?", {claim_of(first)}), "lost");
  EXPECT_EQ(rows_text("SELECT standing FROM doc_claims WHERE id=?", {claim_of(second)}), "pending");
  EXPECT_EQ(rows_text("SELECT count(*) FROM entries WHERE reverses_id=?", {second}), "0");
  EXPECT_EQ(rows_text("SELECT count(*) FROM sync_conflicts"), "1");
  // The context is as before the losses: the next write claims for itself, in a
  // transaction of its own.
  EXPECT_GT(std::stoll(rows_text("SELECT txn FROM tavoro_sync_context")), std::stoll(txn));
  const std::string later = journal("2024-03-05", "Later");
  EXPECT_NE(claim_of(later), claim_of(first));
  EXPECT_GT(std::stoll(rows_text("SELECT txn FROM doc_claims WHERE id=?", {claim_of(later)})),
            std::stoll(txn));

  // Once the account is back, the next ruling undoes it.
  exec("UPDATE accounts SET archived=0 WHERE code='6900'");
  // The claim kept is the one of 5 March and the claim lost is the second; the first, already
  // lost, is not counted again.
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":1,"lost":1})");
}

TEST_F(ClaimUndoTest, ACommandThatClaimsThePlannedDocumentsTakesThePlannedClaim) {
  const Json invoice = created(invoice_input({line(1'000)}));
  ok("recordInvoicePayment",
     {invoice["id"],
      {{"date", "2024-02-10"}, {"moneyAccountId", account("1020")}, {"amount", 500}}});
  const std::string payment = rows_text("SELECT id FROM invoice_payments");
  const std::string key = "invoice:" + invoice["id"].get<std::string>();
  // Has to come before the undo, which then takes the planned id because it claims the same
  // invoice.
  const Json plan = ok("syncClaimPlan", {{key}, "undo"});
  ok("undoInvoicePayment", {payment, "2024-02-11"});
  const std::string undo_claim_id = rows_text(
      "SELECT e.claim_id FROM invoice_payments p JOIN entries e ON e.id=p.reversal_entry_id");
  EXPECT_EQ(undo_claim_id, plan["claimId"].get<std::string>());
  // The action is the "undo" given to the plan, not the name of the command that used the claim.
  EXPECT_EQ(
      rows_text("SELECT action AS a,standing AS b FROM doc_claims WHERE id=?", {undo_claim_id}),
      "undo pending");
  EXPECT_EQ(rows_text("SELECT base FROM claim_docs WHERE claim_id=?", {undo_claim_id}),
            plan["claims"][0]["base"].get<std::string>());
}

class StockClaimUndoTest : public StockTest {};

TEST_F(StockClaimUndoTest, TheMovementsOfALostClaimNoLongerCountForTheItem) {
  // Written before sync is turned on, so the opening stock holds no claim: the lock day of 31
  // March covers its date too, yet the ruling counts one loss, the purchase.
  const std::string salt =
      item("Salt", Json{{"openingQuantity", 10}, {"cost", 50}, {"date", "2024-03-01"}});
  ok("syncTurnOn", {turn_on_json(false)});
  const std::string before = rows_text("SELECT quantity AS a,cost AS b FROM stock_items");
  ok("recordStockMove", {Json{{"itemId", salt},
                              {"date", "2024-03-05"},
                              {"kind", "purchase"},
                              {"quantity", 5},
                              {"unitCost", 80},
                              {"paidFromAccountId", account("1020")}}});
  // Makes sure that the purchase changed the item; otherwise finding the old figures after the
  // ruling would prove nothing.
  ASSERT_NE(rows_text("SELECT quantity AS a,cost AS b FROM stock_items"), before);

  exec("INSERT INTO meta(key,value) VALUES('sync.locked','" +
       std::to_string(*claim_day_number("2024-03-31")) + "')");
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":0,"lost":1})");
  // Cost has to return along with quantity, so the purchase of 5 at 80 must drop out of both.
  EXPECT_EQ(rows_text("SELECT quantity AS a,cost AS b FROM stock_items"), before);
  EXPECT_EQ(rows_text("SELECT count(*) FROM entries WHERE source='conflict'"), "1");
}

}  // namespace
}  // namespace tavoro::db::test_support
