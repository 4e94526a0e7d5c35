// Signing off through dispatch: the step table, the signer's name, the checks
// a note overrides, and the frozen copy each step keeps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/actor.hpp"
#include "core/recon_chain.hpp"
#include "core/strict_json.hpp"
#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// A fixture that signs through the dispatch layer and checks three things: the JSON that comes
// back, the rows in the reconciliation tables, and the event log. The helpers return plain values,
// so a test reads as a run of steps in one set of books, where each step starts from the state the
// last one left.
class SignOffTest : public BankTest {
 protected:
  // Saves a draft for account 1020. The helper returns a value, so it cannot use a fatal
  // assertion: a failed save is reported here and the test goes on with an empty id.
  std::string save(std::string_view as_at, std::int64_t balance) {
    const auto saved = call_with(
        "saveReconciliation",
        {{{"moneyAccountId", account("1020")}, {"asAt", as_at}, {"statementBalance", balance}}});
    EXPECT_TRUE(saved) << saved.error().message;
    return saved ? (*saved)["id"].get<std::string>() : "";
  }

  core::Result<Json> sign(const std::string& id, std::string_view status, std::string_view name,
                          std::optional<std::string> note = std::nullopt) {
    Json input = {{"reconciliationId", id}, {"status", status}, {"name", name}};
    // A missing note leaves the member out of the input, while a blank one such as "  " is still
    // sent. That lets a test show that blank text does not count as a note.
    if (note) input["note"] = *note;
    return call_with("signReconciliation", {input});
  }

  // Folds the outcome into one string, so an unexpected success shows up as "succeeded" against
  // the wanted message.
  std::string sign_error(const std::string& id, std::string_view status, std::string_view name,
                         std::optional<std::string> note = std::nullopt) {
    const auto signed_one = sign(id, status, name, std::move(note));
    return signed_one ? "succeeded" : signed_one.error().message;
  }

  // Starts from the default settings and changes two switches, so the other members keep their
  // defaults. A failed ASSERT_TRUE leaves this helper but does not end the test that called it.
  void settings(bool sign_off, bool separate) {
    Json value = *call("defaultReconSettings");
    value["signOff"] = sign_off;
    value["requireSeparateReviewer"] = separate;
    ASSERT_TRUE(call_with("setReconSettings", {value}));
  }

  // Takes the event with the highest seq for the action, so after repeated steps the newest one is
  // read.
  Json last_event_detail(std::string_view action) {
    const auto detail = query_scalar(
        db(), "SELECT detail FROM recon_events WHERE action=? ORDER BY seq DESC LIMIT 1",
        {std::string(action)});
    EXPECT_TRUE(detail && std::holds_alternative<std::string>(*detail)) << action;
    return core::parse_json(std::get<std::string>(*detail));
  }
};

// The settings are left at their defaults here, which lets a draft go straight to locked.
TEST_F(SignOffTest, WithoutSignOffADraftLocksInOneCallSignedByTheDeviceOwnerWhenNoNameIsGiven) {
  add_line({.id = "in", .account = "1020", .amount = 100, .date = "2024-01-10"});
  const std::string id = save("2024-01-31", 0);
  const Json locked = *sign(id, "locked", "  ");
  EXPECT_EQ(locked["status"], "locked");
  EXPECT_EQ(locked["lockedBy"], core::device_owner_actor().name);
  EXPECT_NE(locked["lockedAt"], nullptr);
  EXPECT_EQ(locked["items"].size(), 1u);
  // The event holds the name that was worked out, not the blank one that was sent.
  EXPECT_EQ(last_event_detail("lock")["name"], core::device_owner_actor().name);
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), 1);
  // The lock guards the account, until it is reopened.
  EXPECT_EQ(error_with("ignoreStatementLines", {Json::array({"in"}), nullptr}),
            "This changes a signed-off bank match. Reopen it first");
  // A second lock is refused by the step table; it is not treated as a harmless repeat.
  EXPECT_EQ(sign_error(id, "locked", ""),
            "Prepare, review, then lock. Use Reopen to change a locked bank match");

  // Reopening takes the row back to draft and raises sign_epoch to 1, but the item row frozen by
  // the lock stays. Preparing again freezes the same item list, which gives the same hash and the
  // same row ids, so the count remains 1.
  ASSERT_TRUE(call_with("unreconcile", {id, nullptr}));
  EXPECT_EQ(rows_text("SELECT sign_epoch,status FROM reconciliations"), "1 draft");
  ASSERT_TRUE(sign(id, "prepared", "Amina"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), 1);  // same items
}

TEST_F(SignOffTest, TheNameAndTheStepsFollowTheSettings) {
  settings(true, false);
  const std::string id = save("2024-01-31", 0);
  const std::string name_needed = "Enter the signer's name";
  const std::string out_of_order =
      "Prepare, review, then lock. Use Reopen to change a locked bank match";
  // Blank and overlong names share one message: three spaces are refused, and so are 257
  // characters.
  EXPECT_EQ(sign_error(id, "prepared", "   "), name_needed);
  EXPECT_EQ(sign_error(id, "prepared", std::string(257, 'a')), name_needed);
  // With sign-off on, a draft can no longer jump to locked as it did in the test above. Skipping
  // to reviewed and signing as draft fail in the same way.
  EXPECT_EQ(sign_error(id, "locked", "Amina"), out_of_order);
  EXPECT_EQ(sign_error(id, "reviewed", "Amina"), out_of_order);
  EXPECT_EQ(sign_error(id, "draft", "Amina"), out_of_order);

  const Json prepared = *sign(id, "prepared", "  Amina  ");
  EXPECT_EQ(prepared["preparedBy"], "Amina");
  // The hash is kept from the prepare step to compare after the review. It covers the items and
  // not the signers or the status, so a review of unchanged books must give the same value.
  const std::string hash = rows_text(
      "SELECT json_extract(snapshot_json,'$.snapshotHash') AS h "
      "FROM reconciliations");
  const Json reviewed = *sign(id, "reviewed", "Baraka");
  EXPECT_EQ(reviewed["reviewedBy"], "Baraka");
  EXPECT_EQ(reviewed["preparedBy"], "Amina");
  EXPECT_EQ(rows_text("SELECT json_extract(snapshot_json,'$.snapshotHash') AS h "
                      "FROM reconciliations"),
            hash);
  EXPECT_EQ(bank_events(), "settings; statement-balance; prepare; review");

  // A signed-in member signs as themself, whatever name the screen sent.
  core::Actor member = core::device_owner_actor();
  member.id = "m1";
  member.name = "Chebet Koech";
  // The actor is set on the books, not sent in the call, so it takes effect even though the name
  // below is empty.
  books().session_actor = member;
  const Json locked = *sign(id, "locked", "");
  books().session_actor.reset();
  EXPECT_EQ(locked["lockedBy"], "Chebet Koech");
}

// Three refusals, one per step, each followed by the same step with a note that lets it through.
TEST_F(SignOffTest, ANoteOverridesASameReviewerALockedDifferenceAndEarlierDrafts) {
  settings(true, true);
  // This draft is left unsigned on purpose: it is the earlier open reconciliation that the prepare
  // below runs into.
  save("2024-01-15", 0);
  // A statement balance of 1 against books with no postings leaves a difference of 1, which the
  // lock has to have explained.
  const std::string id = save("2024-01-31", 1);
  const std::string earlier_open =
      "An earlier reconciliation for this account is still open. Add a note to sign anyway";
  EXPECT_EQ(sign_error(id, "prepared", "Amina Otieno"), earlier_open);
  ASSERT_TRUE(sign(id, "prepared", "Amina Otieno", "January first"));
  EXPECT_EQ(last_event_detail("prepare")["overrides"],
            core::parse_json(R"({"earlierOpen":["2024-01-15"]})"));

  // Names are compared without regard to case or spacing, so this one equals "Amina Otieno". The
  // blank note does not lift the check.
  EXPECT_EQ(sign_error(id, "reviewed", " amina   OTIENO ", "  "),
            "A separate reviewer is requested. Add a note to record an override");
  ASSERT_TRUE(sign(id, "reviewed", " amina   OTIENO ", "only one of us"));
  EXPECT_EQ(last_event_detail("review")["overrides"]["separateReviewerOverride"],
            core::parse_json(R"({"reason":"only one of us","sameDevice":true,"sameName":true})"));

  // The draft of 2024-01-15 is still open at this point, yet the difference is what gets reported.
  EXPECT_EQ(sign_error(id, "locked", "Baraka"), "Explain the difference before closing");
  const Json locked = *sign(id, "locked", "Baraka", "bank fee");
  EXPECT_EQ(locked["lockedNote"], "bank fee");
  // Locking with a difference writes a second event after the lock, and that event carries the
  // amount.
  EXPECT_EQ(bank_events(),
            "settings; statement-balance; statement-balance; prepare; review; lock; "
            "close-with-difference");
  EXPECT_EQ(last_event_detail("close-with-difference")["difference"], 1);
}

TEST_F(SignOffTest, ChangedBooksAreSignedLiveWithANote) {
  const std::string id = save("2024-01-31", 0);
  ASSERT_TRUE(sign(id, "prepared", "Amina"));
  // Dated inside the period ending 2024-01-31, so the book balance moves from 0 to 40 after the
  // prepare step froze its copy.
  post("2024-01-20", {{"1020", 40}, {"4000", -40}});
  EXPECT_EQ(sign_error(id, "reviewed", "Baraka"),
            "Changed since sign-off. Return it to the preparer, or add a note to sign anyway");
  const Json reviewed = *sign(id, "reviewed", "Baraka", "posted late");
  EXPECT_EQ(reviewed["bookBalance"], 40);
  EXPECT_EQ(reviewed["items"].size(), 1u);
  // The review froze the live items afresh, so the record no longer differs from its signed copy.
  // Both differences recorded below are 0: the change was noticed although the difference did not
  // move.
  EXPECT_EQ(reviewed["changedSinceSignOff"], false);
  EXPECT_EQ(last_event_detail("review")["overrides"]["changedSinceSignOff"],
            core::parse_json(R"({"liveDifference":0,"signedDifference":0})"));
}

TEST_F(SignOffTest, AStepWhoseEventOutgrowsWhatIsSharedLeavesNothing) {
  add_line({.id = "in", .account = "1020", .amount = 100, .date = "2024-01-10"});
  const std::string id = save("2024-01-31", 0);
  // The step's event lists every earlier open draft: enough of them take its
  // detail past 1 MiB (a date is 13 bytes with its quotes and comma) while the
  // snapshot header itself stays small.
  constexpr std::int64_t kDrafts = 1'048'576 / 13 + 1;
  // With 13 bytes a date, 1,048,576 / 13 + 1 gives 80,660 drafts, or 1,048,580 bytes, just over 1
  // MiB. The series runs from 0 to 80,659 days after 1800-01-01 and ends in November 2020, so the
  // drafts all fall before 2024-01-31.
  const auto stored = sql_execute(
      db(),
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<?2) "
      "INSERT INTO reconciliations(id,money_account_id,as_at,statement_balance,created_at) "
      "SELECT 'draft-'||i,?1,date('1800-01-01','+'||i||' days'),0,'2024-03-01T00:00:00Z' FROM n",
      {account("1020"), kDrafts});
  ASSERT_TRUE(stored) << stored.error().message;

  // The note is needed to get past the check for earlier open drafts. Without it the refusal would
  // come from that check and not from the size.
  const auto refused = sign(id, "locked", "", "catching up");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "INVALID_INPUT");
  EXPECT_EQ(refused.error().message, core::kReconRecordTooLarge);
  // A step writes both the header and the item rows, so both are checked for leftovers.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliations WHERE status<>'draft' OR "
                  "snapshot_json IS NOT NULL"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), 0);
  // The one event is from save. The drafts went in by plain SQL, which logs nothing here, and the
  // refused lock left no event behind.
  EXPECT_EQ(bank_events(), "statement-balance");
}

}  // namespace
}  // namespace tavoro::db
