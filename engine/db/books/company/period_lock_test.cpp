/*
 * Moves the lock with setLockDate by method name, then checks the traces a change leaves: the
 * reply, the claim row with its effect, and the audit event. Two tests call set_lock_date itself,
 * to reach a write that setLockDate would not make. Claims of another device are inserted as rows,
 * and a ruling against a claim is a row in claim_losses, so the fold and the undone events are
 * tested without any sync.
 */
#include "db/books/company/period_lock.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/testing/company_fixture.hpp"

namespace tavoro::db {
namespace {

// The action name a lock change is audited under, so a test can place a detail of its own among
// the events the history reads.
const AuditAction kPeriodLock{"period.lock", kAuditOpen};

using core::Json;

class LockTest : public test_support::CompanyTest {
 protected:
  std::optional<std::string> lock() { return *lock_in_force(*ctx); }
  std::int64_t claims() { return count("SELECT count(*) FROM doc_claims WHERE action='lock'"); }
  Json last_effect() {
    // The rowid gives insertion order, which still tells claims apart when they carry the same
    // time.
    const auto text = query_scalar(db(), "SELECT effect_json FROM doc_claims ORDER BY rowid DESC");
    return core::parse_json(std::get<std::string>(*text));
  }
  // A standing lock claim as another device would have sent it.
  void received_claim(std::string_view id, std::string_view effect) {
    exec("INSERT INTO doc_claims(id,node,action,effect_json,created_at,txn,standing) VALUES('" +
         std::string(id) + "','other','lock','" + std::string(effect) + "','t',NULL,'won')");
  }
};

TEST_F(LockTest, TheFirstLockNeedsNoReason) {
  const Json company = ok("setLockDate", R"(["2025-01-31"])");
  EXPECT_EQ(company["lockDate"], "2025-01-31");
  EXPECT_EQ(company["name"], "Duka");
  // The company read again takes its lock from the claims: the stored record below still holds
  // null.
  EXPECT_EQ(ok("company")["lockDate"], "2025-01-31");
  // Never written into the record itself.
  EXPECT_EQ(core::parse_json(stored_meta(kCompanyMetaKey))["lockDate"], nullptr);

  EXPECT_EQ(last_effect(),
            (Json{{"date", "2025-01-31"}, {"previous", nullptr}, {"reopen", false}}));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE earliest='2025-01-31'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM claim_docs WHERE doc='lock'"), 1);
  const auto claim = query_scalar(db(), "SELECT id FROM doc_claims");
  ASSERT_TRUE(claim && std::holds_alternative<std::string>(*claim));
  EXPECT_EQ(last_audit("period.lock"), (Json{{"date", "2025-01-31"},
                                             {"previous", nullptr},
                                             {"reason", nullptr},
                                             {"claim", std::get<std::string>(*claim)}}));
  EXPECT_EQ(count("SELECT count(*) FROM recon_events WHERE action='period.lock'"), 1);
}

TEST_F(LockTest, MovingBackIsAReopenThatNeedsAReason) {
  ok("setLockDate", R"(["2025-01-31", "  "])");
  EXPECT_EQ(ok("setLockDate", R"(["2025-03-31"])")["lockDate"], "2025-03-31");
  EXPECT_EQ(refused("setLockDate", R"(["2024-12-31"])"),
            core::invalid_input("Enter why you are reopening these books"));
  // The \t is a JSON escape, so the reason arrives as space, tab, space and trims to nothing.
  EXPECT_EQ(refused("setLockDate", R"(["2024-12-31", " \t "])"),
            core::invalid_input("Enter why you are reopening these books"));
  EXPECT_EQ(refused("setLockDate", "[\"2024-12-31\", \"" + std::string(501, 'r') + "\"]"),
            core::invalid_input(core::kTextTooLong));
  // The two forward moves; the three refusals left no claim.
  EXPECT_EQ(claims(), 2);

  EXPECT_EQ(ok("setLockDate", R"(["2024-12-31", " Late supplier bill "])")["lockDate"],
            "2024-12-31");
  const Json detail = last_audit("period.reopen");
  EXPECT_EQ(detail["reason"], "Late supplier bill");
  EXPECT_EQ(detail["previous"], "2025-03-31");
  EXPECT_EQ(last_effect()["reopen"], true);
}

TEST_F(LockTest, UnlockingIsAReopenWithoutADate) {
  ok("setLockDate", R"(["2025-01-31"])");
  EXPECT_EQ(refused("setLockDate", R"([null])"),
            core::invalid_input("Enter why you are reopening these books"));
  EXPECT_EQ(ok("setLockDate", R"([null, "Audit adjustments"])")["lockDate"], nullptr);
  EXPECT_EQ(last_effect(), (Json{{"date", nullptr}, {"previous", "2025-01-31"}, {"reopen", true}}));
  // With no date there is nothing to lower earliest to, so it stays NULL on the reopen, while the
  // first claim holds 2025-01-31.
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE earliest IS NULL"), 1);
  EXPECT_EQ(last_audit("period.reopen")["date"], nullptr);
  EXPECT_EQ(lock(), std::nullopt);
}

TEST_F(LockTest, TheCurrentLockAgainWritesNothing) {
  // The books start without a lock, so null is already the current value and the reason goes
  // unrecorded.
  EXPECT_EQ(ok("setLockDate", R"([null, "nothing to reopen"])")["lockDate"], nullptr);
  EXPECT_EQ(ok("setLockDate", R"([])")["lockDate"], nullptr);
  ok("setLockDate", R"(["2025-01-31"])");
  EXPECT_EQ(ok("setLockDate", R"(["2025-01-31", "again"])")["lockDate"], "2025-01-31");
  EXPECT_EQ(claims(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 1);
}

TEST_F(LockTest, ArgumentRefusals) {
  const std::string_view date_form = "Enter a valid date in YYYY-MM-DD format";
  EXPECT_EQ(refused("setLockDate", R"(["2025-02-30"])"), core::invalid_input(date_form));
  EXPECT_EQ(refused("setLockDate", R"(["end of March"])"), core::invalid_input(date_form));
  EXPECT_EQ(refused("setLockDate", R"([20250131])"), core::invalid_input(core::kCheckFields));
  EXPECT_EQ(refused("setLockDate", R"(["2025-01-31", 5])"),
            core::invalid_input(core::kCheckFields));
  // The date is valid, so this call passes the date check and is refused at the company read.
  exec("DELETE FROM meta WHERE key='company'");
  EXPECT_EQ(refused("setLockDate", R"(["2025-01-31"])"), core::invalid_input("No company"));
  EXPECT_EQ(claims(), 0);
}

TEST_F(LockTest, AWriteThatAlreadyClaimedOtherDocumentsCannotMoveTheLock) {
  // The first claim opens for entry:e-1 with an empty effect. The lock would join that claim and
  // its own effect would go unrecorded, so the second step is refused.
  const WriteBody body = [](BooksContext& books) -> Status {
    TAVORO_TRY(claim_documents(books, {"entry:e-1"}, "post", Json::object()));
    return set_lock_date(books, "2025-01-31", std::nullopt, false, std::nullopt);
  };
  EXPECT_EQ(write_transaction(*ctx, body).error(), core::invalid_sync_claim());
  // The refusal rolls back the whole transaction, so the entry claim, made first, is gone too.
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

TEST_F(LockTest, TheLockInForceFoldsStandingClaimsInOrder) {
  received_claim("c1", R"({"date":"2025-01-31","previous":null,"reopen":false})");
  received_claim("c2", R"({"date":"2024-12-31","previous":null,"reopen":false})");
  EXPECT_EQ(lock(), "2025-01-31");  // a lock only moves it later
  // An effect whose date cannot be read is passed over, and the fold keeps what it had.
  received_claim("c3", R"({"date":"not a date","previous":null,"reopen":false})");
  EXPECT_EQ(lock(), "2025-01-31");
  received_claim("c4", R"({"date":"2024-11-30","previous":"2025-01-31","reopen":true})");
  EXPECT_EQ(lock(), "2024-11-30");
  // With c4 lost, its reopen drops out and the fold rests on c1 to c3 again: 2025-01-31 instead of
  // 2024-11-30.
  exec("INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES('c4',NULL,'stale','t')");
  EXPECT_EQ(lock(), "2025-01-31");
}

TEST_F(LockTest, HistoryNewestFirstWithUndoneChanges) {
  host->now = "2025-02-01T08:00:00.000Z";
  ok("setLockDate", R"(["2025-01-31"])");
  host->now = "2025-03-01T08:00:00.000Z";
  ok("setLockDate", R"(["2024-12-31", "Fix"])");
  // Read before the winner is inserted, while the newest claim row is still the reopen.
  const std::string reopen_claim = std::get<std::string>(
      *query_scalar(db(), "SELECT id FROM doc_claims ORDER BY rowid DESC LIMIT 1"));
  // Another device's lock to 2025-02-28 wins over the reopen.
  received_claim("winner", R"({"date":"2025-02-28","previous":null,"reopen":false})");
  exec("INSERT INTO claim_losses(claim_id,winner,reason,created_at) VALUES('" + reopen_claim +
       "','winner','stale','2025-03-02T10:00:00.000Z')");

  const Json history = ok("lockHistory");
  const Json expected = Json::array({Json{{"at", "2025-03-02T10:00:00.000Z"},
                                          {"action", "undone"},
                                          {"date", "2025-02-28"},
                                          {"previous", "2024-12-31"},
                                          {"reason", nullptr}},
                                     Json{{"at", "2025-03-01T08:00:00.000Z"},
                                          {"action", "reopen"},
                                          {"date", "2024-12-31"},
                                          {"previous", "2025-01-31"},
                                          {"reason", "Fix"}},
                                     Json{{"at", "2025-02-01T08:00:00.000Z"},
                                          {"action", "lock"},
                                          {"date", "2025-01-31"},
                                          {"previous", nullptr},
                                          {"reason", nullptr}}});
  // Comparing the text pins the order of the members and the kept nulls along with the values.
  EXPECT_EQ(history.dump(), expected.dump());
  EXPECT_EQ(lock(), "2025-02-28");
}

TEST_F(LockTest, HistoryKeepsTheNewestHundred) {
  // 28 days times 4 months make 112 changes, 12 more than the history keeps. Stopping at day 28
  // keeps every date valid in February.
  for (int day = 1; day <= 28; ++day) {
    for (int month = 1; month <= 4; ++month) {
      const std::string date =
          "2025-0" + std::to_string(month) + (day < 10 ? "-0" : "-") + std::to_string(day);
      // Called directly, since the dates jump back after each April (2025-04-01, then 2025-01-02),
      // which setLockDate would treat as a reopen and refuse without a reason.
      ASSERT_TRUE(set_lock_date(*ctx, date, std::nullopt, false, std::nullopt));
    }
  }
  const Json history = ok("lockHistory");
  ASSERT_EQ(history.size(), 100u);
  EXPECT_EQ(history.front()["date"], "2025-04-28");  // same instant: newest sequence first
}

TEST_F(LockTest, AnUnreadableHistoryRowFailsTheRead) {
  // The detail is valid JSON with a day that does not exist. The lock's fold passes over such a
  // date, but the history refuses the whole read instead of dropping the row.
  ASSERT_TRUE(write_transaction(*ctx, [](BooksContext& books) {
    return write_audit_log(books, kPeriodLock, Json{{"date", "2025-02-30"}});
  }));
  EXPECT_EQ(refused("lockHistory").message, "Enter a valid date in YYYY-MM-DD format");
}

}  // namespace
}  // namespace tavoro::db
