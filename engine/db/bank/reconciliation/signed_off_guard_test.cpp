// The signed-off guard over stored reconciliations, reached through every
// writer that changes a money account's lines or entries, and the frozen
// snapshot rows that nothing may change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"
#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// A fixture that puts reconciliations into a chosen status by plain SQL, without going through the
// signing steps, and then tries the writers against them. Rows stored this way have no snapshot,
// so the test that needs one saves and signs through dispatch instead.
class SignedOffGuardTest : public BankTest {
 protected:
  // A reconciliation row as sign-off leaves it, written straight into the table.
  void store_reconciliation(std::string_view code, std::string_view as_at,
                            std::string_view status) {
    // The id is made from the code and the date, as in "recon-1020-2024-01-20". The frozen rows
    // test relies on that form, and two rows for the same account and date would clash.
    const auto stored = sql_execute(
        db(),
        "INSERT INTO reconciliations(id,money_account_id,as_at,statement_balance,status,"
        "created_at) VALUES(?1,?2,?3,0,?4,'2024-03-01T00:00:00Z')",
        {"recon-" + std::string(code) + "-" + std::string(as_at), account(code), std::string(as_at),
         std::string(status)});
    // On failure this leaves the helper but not the test, which then runs without the row.
    ASSERT_TRUE(stored) << stored.error().message;
  }

  // Posts a balanced entry, 500 on the given account and -500 on 4000, so a refusal is not about
  // the totals. The result is the error message, or "succeeded".
  std::string post_error(std::string_view code, std::string_view date) {
    const Json draft = {{"date", date},
                        {"memo", "Takings"},
                        {"source", "manual"},
                        {"lines",
                         {{{"accountId", account(code)}, {"amount", 500}},
                          {{"accountId", account("4000")}, {"amount", -500}}}}};
    return error_with("postEntry", {draft, nullptr});
  }
};

TEST_F(SignedOffGuardTest, ALockedReconciliationRefusesPostingsOnOrBeforeItsDate) {
  store_reconciliation("1020", "2024-01-20", "locked");
  store_reconciliation("1010", "2024-01-20", "reviewed");
  const std::string refused(kSignedOffMatch);
  // The lock date itself is covered: with a lock at 2024-01-20, the 19th and the 20th are refused
  // and the 21st goes through.
  const struct {
    std::string_view code;
    std::string_view date;
    std::string expected;
  } cases[] = {
      {"1020", "2024-01-19", refused},
      {"1020", "2024-01-20", refused},
      {"1020", "2024-01-21", "succeeded"},
      {"1000", "2024-01-19", "succeeded"},  // another account is free
      {"1010", "2024-01-19", "succeeded"},  // reviewed does not guard
  };
  // The cases share one set of books, so an accepted posting is still there for the next case. The
  // code and date are printed because the messages alone do not tell the cases apart.
  for (const auto& c : cases) {
    EXPECT_EQ(post_error(c.code, c.date), c.expected) << c.code << " " << c.date;
  }
}

// The lines and the entry must be in place before the lock is stored, since a posting on
// 2024-01-15 would be refused afterwards.
TEST_F(SignedOffGuardTest, IgnoringBalancesAndMatchingUnderALockAreRefused) {
  add_line({.id = "fee", .account = "1020", .amount = -300, .date = "2024-01-20"});
  add_line({.id = "takings", .account = "1020", .amount = 500, .date = "2024-01-15"});
  const std::string entry = post("2024-01-15", {{"1020", 500}, {"4000", -500}});
  store_reconciliation("1020", "2024-01-20", "locked");
  const std::string refused(kSignedOffMatch);

  EXPECT_EQ(error_with("ignoreStatementLines", {Json::array({"fee"}), nullptr}), refused);
  // A refusal must also leave the line as it was, not just return an error.
  EXPECT_EQ(status("fee"), "new");
  EXPECT_EQ(
      error_with("setStatementBalances", {{{"statementId", "st-fee"}, {"closingBalance", 1}}}),
      refused);
  // Both sides are 500, so the match would balance and the refusal can be put down to the lock.
  const Json items = Json::array({{{"statementLineId", "takings"}, {"amount", 500}},
                                  {{"entryId", entry}, {"lineNo", 1}, {"amount", 500}}});
  EXPECT_EQ(error_with("createMatchGroup", {{{"items", items}}}), refused);
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups"), 0);
}

TEST_F(SignedOffGuardTest, ReconciledToIsTheNewestStandingSignOff) {
  // An account without reconciliations gives an empty value and not an error.
  EXPECT_EQ(reconciled_to(books(), account("1020")).value(), std::nullopt);
  store_reconciliation("1020", "2024-01-31", "draft");
  store_reconciliation("1020", "2024-01-20", "prepared");
  store_reconciliation("1020", "2024-01-10", "locked");
  // The draft of the 31st is newer but unsigned, so it is passed over. Of the two signed rows, the
  // prepared one of the 20th beats the locked one of the 10th.
  EXPECT_EQ(reconciled_to(books(), account("1020")).value(), "2024-01-20");
  EXPECT_EQ(reconciled_to(books(), account("1010")).value(), std::nullopt);
}

TEST_F(SignedOffGuardTest, APreparedReconciliationStandsUntilTheBooksMoveUnderIt) {
  add_line({.id = "in", .account = "1020", .amount = 100, .date = "2024-01-10"});
  // Saved and signed through dispatch, so that the row carries a real frozen copy to hold the
  // books against.
  const auto saved = call_with(
      "saveReconciliation",
      {{{"moneyAccountId", account("1020")}, {"asAt", "2024-01-31"}, {"statementBalance", 0}}});
  ASSERT_TRUE(saved) << saved.error().message;
  const std::string id = (*saved)["id"].get<std::string>();
  ASSERT_TRUE(call_with("signReconciliation",
                        {{{"reconciliationId", id}, {"status", "prepared"}, {"name", "Amina"}}}));
  // What the close checklist shows of the account.
  const auto reconciled = [this] {
    const auto checklist = call_with("closeChecklist", {"2024-01-31"});
    EXPECT_TRUE(checklist) << checklist.error().message;
    for (const Json& one : (*checklist)["accounts"]) {
      // The value is returned as JSON text, so a date keeps its quotes and an empty one reads
      // "null". That keeps it apart from "missing", which means the account was not in the list at
      // all.
      if (one["accountId"] == account("1020")) return one["reconciledTo"].dump();
    }
    return std::string("missing");
  };

  post("2024-02-05", {{"1020", 500}, {"4000", -500}});  // after its date
  EXPECT_EQ(reconciliation_changed_since_sign_off(books(), id).value(), false);
  EXPECT_EQ(reconciled(), R"("2024-01-31")");

  // A prepared reconciliation does not block postings as a locked one does. This one is dated
  // inside the period, so it goes in and the sign-off stops counting.
  post("2024-01-15", {{"1020", 500}, {"4000", -500}});
  EXPECT_EQ(reconciliation_changed_since_sign_off(books(), id).value(), true);
  EXPECT_EQ(reconciled(), "null");
}

TEST_F(SignedOffGuardTest, FrozenSnapshotRowsAreKept) {
  store_reconciliation("1020", "2024-01-20", "locked");
  // The row has to exist first, because a change that touches no rows would have nothing to
  // refuse.
  ASSERT_TRUE(sql_execute(
      db(),
      "INSERT INTO reconciliation_snapshot_items(id,reconciliation_id,snapshot_hash,position,side,"
      "item_id,date,description,amount,age_days,cleared,linked) "
      "VALUES('snap','recon-1020-2024-01-20','h',0,'book','e:1','2024-01-20','Takings',500,0,1,"
      "0)"));
  for (const std::string_view change :
       {"UPDATE reconciliation_snapshot_items SET description='Changed'",
        "DELETE FROM reconciliation_snapshot_items"}) {
    // The statements go straight to the database, so the refusal does not depend on a writer
    // checking first.
    const auto refused = sql_execute(db(), change);
    ASSERT_FALSE(refused) << change;
    EXPECT_EQ(refused.error().code, "RECORD_KEPT") << change;
    EXPECT_EQ(refused.error().message, core::record_kept().message) << change;
  }
  // Looking for the old description covers both attempts: a row that was updated or deleted would
  // give 0.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items WHERE description='Takings'"),
            1);
}

}  // namespace
}  // namespace tavoro::db
