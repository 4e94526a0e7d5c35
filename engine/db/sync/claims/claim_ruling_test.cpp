// Ruling this device's pending claims through the entry: kept against the
// confirmed heads, lost as stale, locked or dependent with the loss and its
// conflict recorded; and what an acknowledgement does to the lock in force.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/sync/claims.hpp"
#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

// Fixture that writes claims, heads and the lock straight into their tables, so each test sets the
// exact state to rule on. Sharing is turned on for every test because syncRule refuses while it is
// off.
class ClaimRulingTest : public SyncTest {
 public:
  void SetUp() override {
    SyncTest::SetUp();
    turn_on();
  }

  // A pending claim of this device in transaction `txn`, with its documents
  // as doc=base pairs.
  void pending(std::string_view id, std::string_view action, std::string_view earliest,
               std::int64_t txn, std::vector<std::pair<std::string, std::string>> docs = {}) {
    // An empty `earliest` is stored as NULL, which makes the claim undated. A failed ASSERT_TRUE
    // leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(
        sql_execute(db(),
                    "INSERT INTO doc_claims(id,node,action,earliest,effect_json,created_at,"
                    "txn,standing) VALUES(?,'ab12cd34',?,?,'{}','t',?,'pending')",
                    {std::string(id), std::string(action),
                     earliest.empty() ? SqlValue() : SqlValue(std::string(earliest)), txn}));
    // The base is the claim this one was built on. An empty base says that no claim of the
    // document was known, and it agrees with a document that has no head.
    for (const auto& [doc, base] : docs) {
      ASSERT_TRUE(sql_execute(db(), "INSERT INTO claim_docs(claim_id,doc,base) VALUES(?,?,?)",
                              {std::string(id), doc, base}));
    }
  }

  // Heads are found by the key sync_head_key makes, not by the document's name, so the first
  // argument has to match the one the ruling uses or no head would be found. REPLACE lets a test
  // move a head that is already set.
  void head(std::string_view doc, std::string_view claim) {
    ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO sync_heads(key,head) VALUES(?,?)",
                            {sync_head_key("c2VjcmV0", doc), std::string(claim)}));
  }

  // The lock is kept as the day number in decimal text, so 31 March 2024 is stored as '738976'.
  void locked_at(std::int64_t day) {
    ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO meta(key,value) VALUES('sync.locked',?)",
                            {std::to_string(day)}));
  }

  // rows_text joins cells with a space and rows with "; ". Ordering by id keeps the expected text
  // independent of the order of insertion.
  std::string standings() { return rows_text("SELECT id,standing FROM doc_claims ORDER BY id"); }
  std::string losses() {
    return rows_text("SELECT claim_id,reason,winner FROM claim_losses ORDER BY claim_id");
  }
  // Cells come in column-name order, hence the letters.
  std::string conflicts() {
    return rows_text(
        "SELECT id AS a,kind AS b,doc AS c,action AS d,winner AS e,detail_json AS f FROM "
        "sync_conflicts ORDER BY id");
  }
};

// Day numbers count 0001-01-01 as day 1 (Python: date(2024,3,31).toordinal()).
constexpr std::int64_t kMarch31 = 738'976;

// With nothing pending the ruling answers with zeros. A refusal comes only once sharing is off.
TEST_F(ClaimRulingTest, NoPendingClaimIsNothingToRuleAndSharingMustBeOn) {
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":0,"lost":0})");
  ok("syncTurnOff", {});
  EXPECT_EQ(refusal("syncRule", {}), "INVALID_INPUT: Sharing is off");
}

TEST_F(ClaimRulingTest, AClaimOnTheConfirmedHeadIsKeptAndOneOnAnotherLosesAsStale) {
  // claim-1 names claim-h, the head of bill:B1, and is kept. claim-2 agrees on approval:A1, which
  // has no head and an empty base, but names claim-h for bill:B2 where the head is claim-x. One
  // document that disagrees loses the whole claim.
  head("bill:B1", "claim-h");
  head("bill:B2", "claim-x");
  pending("claim-1", "pay", "", 1, {{"bill:B1", "claim-h"}});
  pending("claim-2", "pay", "", 2, {{"approval:A1", ""}, {"bill:B2", "claim-h"}});
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":1,"lost":1})");
  // A kept claim stays pending. It becomes won only when it comes back accepted, as the last test
  // shows.
  EXPECT_EQ(standings(), "claim-1 pending; claim-2 lost");
  EXPECT_EQ(losses(), "claim-2 stale claim-x");
  // The conflict carries the claim's id and names the document that failed, not the first one
  // listed; the detail still lists all documents of the claim.
  EXPECT_EQ(conflicts(),
            R"(claim-2 stale bill:B2 pay claim-x {"undone":[],"docs":["approval:A1","bill:B2"]})");
  // A ruled claim is final: ruling again keeps the kept one and loses nothing more.
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":1,"lost":0})");
  // The lost claim is no longer pending, so the second ruling passes over it and writes no second
  // conflict.
  EXPECT_EQ(count("SELECT count(*) FROM sync_conflicts"), 1);
}

TEST_F(ClaimRulingTest, ALaterClaimOfOneDocumentMustBeBuiltOnTheOneKeptBeforeIt) {
  struct Case {
    const char* doc;
    const char* second_base;  // "first" stands for the first claim's id
    const char* server_head;
    const char* standings;
    const char* losses;
  };
  // Claims are ruled in txn order, and a kept one stands as the head for those after it. With the
  // head at H, the first claim is kept; a second one based on it is kept too, while one still
  // based on H loses to the first. With the head at X, the first loses and the second is measured
  // against X.
  const Case cases[] = {
      {"bill:on-first", "first", "H", "pending; pending", ""},
      {"bill:on-old-head", "H", "H", "pending; lost", "stale bill:on-old-head-1"},
      // A claim that lost never becomes a head, so the second loses to the server's too.
      {"bill:head-moved", "first", "X", "lost; lost", "stale X; stale X"},
  };
  std::int64_t txn = 0;
  for (const Case& c : cases) {
    // Claims of earlier cases stay in the database and are ruled again, so each case has its own
    // document and txn numbers, and the checks below read only its two ids.
    SCOPED_TRACE(c.doc);
    const std::string first = std::string(c.doc) + "-1";
    const std::string second = std::string(c.doc) + "-2";
    const std::string base = std::string(c.second_base) == "first" ? first : c.second_base;
    head(c.doc, c.server_head);
    pending(first, "pay", "", ++txn, {{c.doc, "H"}});
    pending(second, "pay", "", ++txn, {{c.doc, base}});
    ok("syncRule", {});
    EXPECT_EQ(
        rows_text("SELECT standing FROM doc_claims WHERE id IN (?,?) ORDER BY id", {first, second}),
        c.standings);
    EXPECT_EQ(rows_text("SELECT reason,winner FROM claim_losses WHERE claim_id IN (?,?) ORDER BY "
                        "claim_id",
                        {first, second}),
              c.losses);
  }
}

// The lock covers its own day: 2024-03-31 is day 738976 and loses, 2024-04-01 is day 738977 and
// stays. The lock claim is kept although its date lies before the lock, and an undated claim has
// no day to compare, which gives three kept and one lost.
TEST_F(ClaimRulingTest, ADatedClaimOnOrBeforeTheLockInForceLosesAsLocked) {
  locked_at(kMarch31);
  pending("claim-on", "post", "2024-03-31", 1);
  pending("claim-after", "post", "2024-04-01", 2);
  pending("claim-lock", "lock", "2024-01-31", 3, {{"lock", ""}});
  pending("claim-undated", "pay", "", 4, {{"bill:B1", ""}});
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":3,"lost":1})");
  // The trailing space is the winner: claim_losses holds an empty text there, while the conflict
  // below holds NULL, which rows_text prints as null.
  EXPECT_EQ(losses(), "claim-on locked ");
  // Without documents the loss names the lock; a locked loss has no winner.
  EXPECT_EQ(conflicts(), R"(claim-on locked lock post null {"undone":[],"docs":[]})");
}

// No lock is stored at the start. claim-lock moves it to 31 March, so the post of 15 March loses;
// claim-reopen, a lock claim without a date, lifts it, so the post of 10 March is kept. The order
// of txn decides, not the dates.
TEST_F(ClaimRulingTest, AKeptLockClaimMovesTheLockForTheClaimsAfterIt) {
  pending("claim-lock", "lock", "2024-03-31", 1, {{"lock", ""}});
  pending("claim-post", "post", "2024-03-15", 2);
  pending("claim-reopen", "lock", "", 3, {{"lock", "claim-lock"}});
  pending("claim-later", "post", "2024-03-10", 4);
  ok("syncRule", {});
  EXPECT_EQ(standings(),
            "claim-later pending; claim-lock pending; claim-post lost; claim-reopen pending");
}

TEST_F(ClaimRulingTest, AStoredLockThatIsNoNumberOrAClaimThatDoesNotReadStopsTheRuling) {
  exec("INSERT INTO meta(key,value) VALUES('sync.locked','soon')");
  pending("claim-1", "post", "2024-03-31", 1);
  // Only the error code with its colon is compared, 17 characters here and 14 below, so the
  // wording of the message may change.
  EXPECT_EQ(refusal("syncRule", {}).substr(0, 17), "INVALID_DATABASE:");
  exec("DELETE FROM meta WHERE key='sync.locked'");
  // The trigger is dropped ahead of the direct UPDATE on doc_claims, so it cannot act on it.
  exec("DROP TRIGGER doc_claims_kept_u");
  exec("UPDATE doc_claims SET earliest='31/03/2024'");
  EXPECT_EQ(refusal("syncRule", {}).substr(0, 14), "INVALID_INPUT:");
  // A ruling that stops leaves the claim as it was, with no loss decided from values it could not
  // read.
  EXPECT_EQ(standings(), "claim-1 pending");
}

TEST_F(ClaimRulingTest, AnAcknowledgedLockClaimSetsTheLockAndAReopeningClearsIt) {
  // Makes a real lock claim and sets its date inside the same transaction, then acknowledges up to
  // the highest txn. An empty date skips the second step, which makes the claim a reopening.
  const auto lock_claim = [&](std::string_view earliest) {
    const auto done = write_transaction(books(), [&](BooksContext& inner) -> Status {
      TAVORO_TRY(claim_documents(inner, {"lock"}, "lock", core::Json::object()));
      if (!earliest.empty()) TAVORO_TRY(set_sync_claim_doc(inner, earliest));
      return {};
    });
    ASSERT_TRUE(done) << done.error().message;
    ok("syncAck", {count("SELECT max(txn) FROM doc_claims")});
  };
  lock_claim("2025-06-30");
  // Python: date(2025,6,30).toordinal()
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.locked'"), "739432");
  lock_claim("");
  // A reopening stores 0 and keeps the row. Day numbers start at 1, so no date is on or before a
  // lock of 0.
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.locked'"), "0");
  // 1 June lies before the old lock of 30 June, so this claim would have lost had the lock still
  // been in force. It is the only one counted, as the acknowledged claims are no longer pending.
  pending("claim-post", "post", "2025-06-01", count("SELECT max(txn) FROM doc_claims") + 1);
  EXPECT_EQ(ok("syncRule", {}).dump(), R"({"kept":1,"lost":0})");
}

TEST_F(ClaimRulingTest, AnAcceptedClaimMovesTheHeadAndTheLockAndSettlesOurOwnAsWon) {
  pending("claim-1", "pay", "", 1, {{"bill:B1", ""}});
  const std::string key = sync_head_key("c2VjcmV0", "bill:B1");
  // Calls take_accepted_claim directly, each time in a write transaction of its own, so a refused
  // claim is rolled into no other step.
  const auto take = [&](const SyncClaim& claim) {
    return write_transaction(
        books(), [&](BooksContext& inner) -> Status { return take_accepted_claim(inner, claim); });
  };
  // Our own claim came back accepted: won, its txn cleared, the head its id.
  ASSERT_TRUE(take(SyncClaim{"claim-1", key, "", std::nullopt, false}));
  EXPECT_EQ(rows_text("SELECT standing AS a,txn AS b FROM doc_claims"), "won null");
  EXPECT_EQ(rows_text("SELECT head FROM sync_heads WHERE key=?", {key}), "claim-1");
  // Another device's, on top of it.
  ASSERT_TRUE(take(SyncClaim{"claim-9", key, "claim-1", std::nullopt, false}));
  // claim-9 has no row in doc_claims on this device, and the head moves to it all the same.
  EXPECT_EQ(rows_text("SELECT head FROM sync_heads WHERE key=?", {key}), "claim-9");

  // Another device's lock claims, whose records came with their set.
  for (std::string_view id : {"claim-l1", "claim-l2"}) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO doc_claims(id,node,action,effect_json,created_at) "
                            "VALUES(?,'zz99zz99','lock','{}','2025-07-01T09:30:00.000Z')",
                            {std::string(id)}));
  }
  const std::string lock_key = sync_head_key("c2VjcmV0", "lock");
  // The last two fields are the lock day and the mark of a lock claim. Day 739432 is 2025-06-30.
  // With the mark set and no day, as in claim-l2, the lock is cleared to 0; without the mark it is
  // not touched.
  ASSERT_TRUE(take(SyncClaim{"claim-l1", lock_key, "", 739'432, true}));
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.locked'"), "739432");
  ASSERT_TRUE(take(SyncClaim{"claim-l2", lock_key, "claim-l1", std::nullopt, true}));
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.locked'"), "0");

  // A claim that breaks the rules changes nothing.
  for (const SyncClaim& bad : {SyncClaim{"claim-x", std::string(64, 'A'), "", std::nullopt, false},
                               SyncClaim{"claim-x", std::nullopt, "claim-1", std::nullopt, false},
                               SyncClaim{"claim-x", std::nullopt, "", std::nullopt, true}}) {
    // The three are a key of 64 capital letters, a base without a key, and a lock claim without a
    // key.
    const auto taken = take(bad);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().code, "SYNC_INVALID");
  }
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.locked'"), "0");
}

}  // namespace
}  // namespace tavoro::db::test_support
