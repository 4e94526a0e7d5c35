// Undoing this device's lost claims through the ruling: the claim's entries
// reversed once under the lost claim, whatever has been locked since; the
// invoice a lost payment had settled owed again; a claim built on a lost entry
// lost with it; and each loss listed among the conflicts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/stable_id.hpp"
#include "db/sales/testing/sales_fixture.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

class ClaimUndoTest : public SalesTest {
 public:
  void SetUp() override {
    SalesTest::SetUp();
    ok("syncTurnOn", {turn_on_json(false)});
  }

  std::string account(std::string_view code) {
    return rows_text("SELECT id FROM accounts WHERE code=?", {std::string(code)});
  }

  // Sends everything written so far and has the space take it.
  void send_all() {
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
    const auto day = claim_day_number(date);
    ASSERT_TRUE(day);
    exec("INSERT OR REPLACE INTO meta(key,value) VALUES('sync.locked','" + std::to_string(*day) +
         "')");
  }

  std::string claim_of(std::string_view entry_id) {
    return rows_text("SELECT claim_id FROM entries WHERE id=?", {std::string(entry_id)});
  }
};

TEST_F(ClaimUndoTest, ALostPaymentIsReversedUnderItsClaimAndTheInvoiceIsOwedAgain) {
  const Json invoice = created(invoice_input({line(1'000)}));
  send_all();
  ok("recordInvoicePayment",
     {invoice["id"],
      {{"date", "2024-02-10"}, {"moneyAccountId", account("1020")}, {"amount", 500}}});
  const std::string paid = rows_text("SELECT entry_id FROM invoice_payments");
  const std::string lost = claim_of(paid);
  const std::string kept_entry = journal("2024-02-12", "Till float");
  EXPECT_EQ(rows_text("SELECT amount_paid AS a,status AS b FROM invoices"), "500 partially_paid");
  const std::string txn = rows_text("SELECT txn FROM doc_claims WHERE id=?", {lost});
  // The books are locked past the payment since: the undo goes through all the same.
  ok("setLockDate", {"2024-02-20"});

  locked_on("2024-02-10");
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":2,"lost":1})");

  const std::string undo = core::stable_id("undo|" + paid);
  EXPECT_EQ(rows_text("SELECT date AS a,source AS b,reverses_id AS c,claim_id AS d,"
                      "substr(memo,1,8) AS e FROM entries WHERE id=?",
                      {undo}),
            "2024-02-10 conflict " + paid + " " + lost + " Undone: ");
  // Every line of the payment, negated.
  EXPECT_EQ(rows_text("SELECT count(*) FROM entry_lines WHERE entry_id=?", {undo}),
            rows_text("SELECT count(*) FROM entry_lines WHERE entry_id=?", {paid}));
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
  EXPECT_EQ(rows_text("SELECT reason AS a,winner AS b FROM claim_losses"), "locked ");
  EXPECT_EQ(rows_text("SELECT kind AS a,doc AS b,winner AS c,detail_json AS d FROM sync_conflicts "
                      "WHERE id=?",
                      {lost}),
            "locked lock - {\"undone\":[\"" + paid + "\"],\"docs\":[]}");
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
  send_all();
  EXPECT_EQ(rows_text("SELECT standing AS a,txn AS b FROM doc_claims WHERE id=?", {lost}),
            "lost -");
}

TEST_F(ClaimUndoTest, AReversalOfALostEntryLosesWithItAsDependent) {
  const std::string first = journal("2024-02-05", "Float");
  const std::string reversal = ok("reverseEntry", {first, "2024-03-05"})["id"].get<std::string>();
  const std::string first_claim = claim_of(first);
  const std::string second_claim = claim_of(reversal);
  ASSERT_NE(first_claim, second_claim);

  locked_on("2024-02-29");
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":0,"lost":2})");
  EXPECT_EQ(rows_text("SELECT claim_id AS a,reason AS b,winner AS c FROM claim_losses ORDER BY "
                      "reason"),
            second_claim + " dependent " + first_claim + "; " + first_claim + " locked ");
  EXPECT_EQ(rows_text("SELECT doc AS a,winner AS b FROM sync_conflicts WHERE id=?", {second_claim}),
            "entry:" + first + " " + first_claim);
  EXPECT_EQ(
      rows_text("SELECT reverses_id FROM entries WHERE source='conflict' ORDER BY reverses_id", {}),
      std::min(first, reversal) + "; " + std::max(first, reversal));
  // Both entries and both undoings cancel out.
  EXPECT_EQ(rows_text("SELECT sum(amount) FROM entry_lines l JOIN accounts a ON a.id=l.account_id "
                      "WHERE a.code='1000'"),
            "0");
}

}  // namespace
}  // namespace tavoro::db::test_support
