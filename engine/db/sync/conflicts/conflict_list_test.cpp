// The conflicts and rejects lists through the entry: order, limits, the
// dismissal and its refusals, and a stored detail that does not read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

class ConflictListTest : public SyncTest {
 public:
  // An empty winner is stored as NULL. The default claim-w has no row in doc_claims, so it stands
  // for a winner whose device is not known.
  void conflict(std::string_view id, std::string_view at, std::string_view winner = "claim-w") {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO sync_conflicts(id,at,kind,doc,action,winner,detail_json) "
                            "VALUES(?,?,'stale','bill:B1','pay',?,'{\"undone\":[],\"docs\":[]}')",
                            {std::string(id), std::string(at),
                             winner.empty() ? SqlValue() : SqlValue(std::string(winner))}));
  }

  std::string ids(const core::Json& listed) {
    std::string text;
    for (const core::Json& row : listed)
      text += (text.empty() ? "" : " ") + row["id"].get<std::string>();
    return text;
  }
};

TEST_F(ConflictListTest, OpenConflictsAreListedNewestFirstAndByIdForEqualTimes) {
  conflict("c-b", "2024-03-01T10:00:00.000Z");
  conflict("c-a", "2024-03-01T10:00:00.000Z", "");
  conflict("c-old", "2024-02-01T10:00:00.000Z");
  conflict("c-new", "2024-03-02T10:00:00.000Z");
  const core::Json listed = ok("syncConflicts", {});
  // c-b goes in before c-a at the same time, yet c-a is listed first, so the tie is broken by id
  // and not by insertion.
  EXPECT_EQ(ids(listed), "c-new c-a c-b c-old");
  // Row 1 is c-a, the conflict without a winner: both winner and winnerDevice have to be present
  // as null.
  EXPECT_EQ(
      listed[1].dump(),
      R"({"id":"c-a","at":"2024-03-01T10:00:00.000Z","kind":"stale","doc":"bill:B1",)"
      R"("action":"pay","winner":null,"detail":{"undone":[],"docs":[]},"winnerDevice":null})");
  // The limit cuts after sorting, so two rows are the two newest. Zero gives an empty list, while
  // null counts as no argument and falls back to the default.
  EXPECT_EQ(ids(ok("syncConflicts", {2})), "c-new c-a");
  EXPECT_EQ(ok("syncConflicts", {0}).dump(), "[]");
  EXPECT_EQ(ok("syncConflicts", {nullptr}).size(), 4u);
}

TEST_F(ConflictListTest, TheListsReadAtMostAThousandAndFiftyByDefault) {
  // 51 rows are one more than the default of 50, so a list of 50 proves the default and a list of
  // 51 proves that a larger limit is honoured.
  for (int i = 0; i < 51; ++i) conflict("c-" + std::to_string(100 + i), "2024-03-01T10:00:00.000Z");
  // The recursive query counts from 1 to 51 and inserts one reject for each number.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<51) "
      "INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) SELECT 't','h','contacts','[]','u','e' "
      "FROM n");
  constexpr std::string_view kTooMany =
      "INVALID_INPUT: Read at most 1,000 sync conflicts at a time";
  for (const std::string_view method : {"syncConflicts", "syncRejects"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(ok(method, {}).size(), 50u);
    EXPECT_EQ(ok(method, {1000}).size(), 51u);
    // 1001 is the first limit refused. Both methods share the reader, so the rejects list answers
    // with the same words about conflicts.
    EXPECT_EQ(refusal(method, {1001}), kTooMany);
    // A negative number, a fraction and a number sent as text fail as arguments, before the upper
    // limit is looked at.
    EXPECT_EQ(refusal(method, {-1}), kSyncFields);
    EXPECT_EQ(refusal(method, {1.5}), kSyncFields);
    EXPECT_EQ(refusal(method, {"5"}), kSyncFields);
  }
}

TEST_F(ConflictListTest, ADismissedConflictLeavesTheListAndTheCountButStays) {
  turn_on();
  conflict("c-1", "2024-03-01T10:00:00.000Z");
  conflict("c-2", "2024-03-01T11:00:00.000Z");
  EXPECT_EQ(ok("syncInfo", {})["conflicts"], 2);
  EXPECT_TRUE(ok("syncConflictDismiss", {"c-1"}).is_null());
  EXPECT_TRUE(ok("syncConflictDismiss", {"c-1"}).is_null()) << "dismissing again succeeds";
  EXPECT_EQ(ids(ok("syncConflicts", {})), "c-2");
  EXPECT_EQ(ok("syncInfo", {})["conflicts"], 1);
  // Both rows are still stored: dismissal only hides a conflict from the list and from the count
  // in syncInfo.
  EXPECT_EQ(count("SELECT count(*) FROM sync_conflicts"), 2);

  constexpr std::string_view kNotFound = "INVALID_INPUT: Conflict not found";
  EXPECT_EQ(refusal("syncConflictDismiss", {"c-9"}), kNotFound);
  EXPECT_EQ(refusal("syncConflictDismiss", {""}), kNotFound);
  // One byte over the limit of 256, answered in the same words as an unknown id. A number or no
  // argument at all is refused earlier, as not being text.
  EXPECT_EQ(refusal("syncConflictDismiss", {std::string(257, 'c')}), kNotFound);
  EXPECT_EQ(refusal("syncConflictDismiss", {5}), "INVALID_INPUT: Enter a text value");
  EXPECT_EQ(refusal("syncConflictDismiss", {}), "INVALID_INPUT: Enter a text value");
}

TEST_F(ConflictListTest, RejectsAreListedNewestFirstAcrossTables) {
  // The second row has the earlier time but was inserted last, so it must come first. The doubled
  // quote is SQL's way to write one apostrophe.
  exec(
      "INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) VALUES"
      "('2024-03-01T10:00:00.000Z','h1','contacts','[\"c-1\"]','i','Unreadable change'),"
      "('2024-03-01T09:00:00.000Z','h2','recon_events','[\"r-1\"]','u','Refused by this "
      "device''s books')");
  EXPECT_EQ(ok("syncRejects", {}).dump(),
            R"([{"at":"2024-03-01T09:00:00.000Z","tbl":"recon_events","op":"u",)"
            R"("error":"Refused by this device's books"},)"
            R"({"at":"2024-03-01T10:00:00.000Z","tbl":"contacts","op":"i",)"
            R"("error":"Unreadable change"}])");
}

TEST_F(ConflictListTest, AStoredDetailThatDoesNotReadIsAStorageError) {
  conflict("c-1", "2024-03-01T10:00:00.000Z");
  // The table's checks are switched off just for this update, so that an unfinished JSON object
  // can be stored, and switched on again before the list is read.
  exec(
      "PRAGMA ignore_check_constraints=ON; UPDATE sync_conflicts SET detail_json='{' ;"
      "PRAGMA ignore_check_constraints=OFF");
  EXPECT_EQ(refusal("syncConflicts", {}).substr(0, 14), "STORAGE_ERROR:");
}

}  // namespace
}  // namespace tavoro::db::test_support
