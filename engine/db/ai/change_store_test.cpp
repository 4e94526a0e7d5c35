/*
 * Tests reading a stored change back and marking one failed, against an in-test book database.
 * Rows go straight into ai_changesets by SQL, so a test can pick an owner, a status or a damaged
 * record freely. The code under test then runs through the shared ctx, whose session actor decides
 * on whose behalf a change is marked, and the outcome is read back from the table or from the
 * returned error.
 */
#include "db/ai/change_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "changes/testing/plan_fixture.hpp"
#include "changes/testing/text_edits.hpp"
#include "core/actor.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;

// The extra text lands just before the request object's closing brace, so it must begin with a
// comma to keep the JSON well formed: `,"note":"x"` adds a member to the request, not to the
// record around it.
std::string stored_text(std::string_view request_extra = "") {
  return R"({"request":{"callId":"call-1","threadId":null,"turnId":null,"title":"Issue it",)"
         R"("operations":[{"op":"invoice.issue","id":"inv-1"}])" +
         std::string(request_extra) + R"(},"plan":)" + changes::testing::fixture_plan_text() +
         R"(,"undo_of":[]})";
}

class ChangeStore : public BooksTest {
 protected:
  // Returns void because ASSERT_TRUE needs it. A failed insert ends only this helper, and the
  // calling test carries on.
  void put(std::string_view id, std::string_view user, std::string_view status,
           const std::string& record) {
    const auto put = sql_execute(
        db(),
        "INSERT INTO ai_changesets(id,user_id,call_id,status,class,kinds,tainted,dedup_keys,"
        "preview_hash,record,created_at) VALUES(?,?,?,?,'MoneyOut','[]',0,'[]','h',?,"
        "'2026-03-01T10:00:00Z')",
        {std::string(id), std::string(user), "call-" + std::string(id), std::string(status),
         record});
    ASSERT_TRUE(put) << put.error().message;
  }
  std::string status_of(std::string_view id) {
    const auto status =
        query_scalar(db(), "SELECT status FROM ai_changesets WHERE id=?", {std::string(id)});
    // A missing row, a failed query and a status that is not text all give "(none)", which no
    // expected status equals.
    return status && std::holds_alternative<std::string>(*status) ? std::get<std::string>(*status)
                                                                  : "(none)";
  }
  // Only the id differs from the device owner, so what a test sees after this comes from the id
  // alone.
  void sign_in(std::string id) {
    core::Actor member = core::device_owner_actor();
    member.id = std::move(id);
    ctx->session_actor = std::move(member);
  }
};

TEST_F(ChangeStore, LoadsTheUsersStoredChange) {
  put("chg-1", "device-owner", "proposed", stored_text());
  // A member beside the request and the plan is tolerated, and an applied change loads as a
  // proposed one does.
  put("chg-2", "device-owner", "applied",
      changes::testing::edited(stored_text(), R"(,"undo_of":[])",
                               R"(,"undo_of":[],"later":{"x":1})"));
  for (const char* id : {"chg-1", "chg-2"}) {
    const auto stored = load_stored_change(*ctx, id, "device-owner");
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(stored->plan, changes::testing::fixture_plan());
    // The column holds "call-chg-2" for the second row, yet "call-1" is expected: the request
    // comes from the record, not from the columns.
    EXPECT_EQ(stored->request.call_id, "call-1");
  }
}

TEST_F(ChangeStore, UnknownOthersAndDamagedChangesAreRefused) {
  put("chg-1", "device-owner", "proposed", stored_text());
  // Valid JSON with an unexpected member inside the request, which is refused, unlike the extra
  // member at the record's top level.
  put("chg-bad", "device-owner", "proposed", stored_text(R"(,"note":"x")"));
  put("chg-text", "device-owner", "proposed", "not a record");
  const std::string storage = core::storage_error().message;
  // Asking for chg-1 as m-7 gives the same code and message as an id that does not exist, so the
  // answer does not reveal another user's change.
  const struct {
    std::string_view id;
    std::string_view user;
    std::string code;
    std::string message;
  } cases[] = {
      {"chg-9", "device-owner", "NOT_FOUND", "Change not found."},
      {"chg-1", "m-7", "NOT_FOUND", "Change not found."},
      {"chg-bad", "device-owner", "STORAGE_ERROR", storage},
      {"chg-text", "device-owner", "STORAGE_ERROR", storage},
  };
  for (const auto& c : cases) {
    const auto stored = load_stored_change(*ctx, c.id, c.user);
    ASSERT_FALSE(stored) << c.id;
    EXPECT_EQ(stored.error().code, c.code) << c.id;
    EXPECT_EQ(stored.error().message, c.message) << c.id;
  }
}

// The guard is the statement's: only the acting person's proposed or stale
// change turns failed, and every call succeeds.
TEST_F(ChangeStore, MarksOnlyTheActingPersonsOpenChangeFailed) {
  // The "others" row is open, so only its owner keeps it proposed; the applied, rejected and
  // undone rows are kept by their status.
  const struct {
    std::string_view id;
    std::string_view user;
    std::string_view status;
    std::string_view after;
  } cases[] = {
      {"proposed", "device-owner", "proposed", "failed"},
      {"stale", "device-owner", "stale", "failed"},
      {"applied", "device-owner", "applied", "applied"},
      {"rejected", "device-owner", "rejected", "rejected"},
      {"undone", "device-owner", "undone", "undone"},
      {"others", "m-7", "proposed", "proposed"},
  };
  for (const auto& c : cases) put(c.id, c.user, c.status, stored_text());
  for (const auto& c : cases) {
    bool marked = false;
    const auto done = mark_change_failed(*ctx, c.id, marked);
    ASSERT_TRUE(done) << done.error().message;
    // True even where the status stays as it was, so the flag does not tell whether a row changed.
    EXPECT_TRUE(marked) << c.id;
    EXPECT_EQ(status_of(c.id), c.after) << c.id;
  }
  bool marked = false;
  EXPECT_TRUE(mark_change_failed(*ctx, "chg-unknown", marked));
  EXPECT_TRUE(marked);
}

TEST_F(ChangeStore, MarkingFailsWithoutChangingAnythingOnABadActorOrStore) {
  // The row's owner is the same blank id that signs in, so a mismatch of owners cannot be what
  // leaves it proposed.
  put("chg-1", "  ", "proposed", stored_text());
  sign_in("  ");
  bool marked = false;
  auto done = mark_change_failed(*ctx, "chg-1", marked);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "INVALID_INPUT");
  EXPECT_EQ(done.error().message, "Enter a value within the allowed length.");
  EXPECT_FALSE(marked);
  EXPECT_EQ(status_of("chg-1"), "proposed");

  // With the blank actor gone, the call gets past the input check and reaches the dropped table.
  ctx->session_actor.reset();
  ASSERT_TRUE(sql_execute_batch(db(), "DROP TABLE ai_changesets"));
  done = mark_change_failed(*ctx, "chg-1", marked);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "STORAGE_ERROR");
  EXPECT_FALSE(marked);
}

}  // namespace
}  // namespace tavoro::db
