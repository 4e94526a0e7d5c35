/*
 * Posts a few small entries into a test book, reads them back through the range functions and the
 * engine's `listEntries` and `verifyChain` calls, and compares the answers with seqs worked out by
 * hand. The entries are dated out of posting order, so sorting by date instead of by seq gives a
 * different answer. The chain tests then change stored rows with plain SQL, after dropping the
 * triggers that guard them, and expect the walk to name the first entry that no longer fits. Two
 * further tests cover how the walks read: their query plans, and a book reopened from a file.
 */
#include "db/books/journal/journal_range.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/journal/journal_rows.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::draft_text;

// The amounts sum to zero (700 - 500 - 200), as a balanced entry needs. The third line sets this
// entry apart from the default draft, which has two, so lost or misordered lines show up.
constexpr std::string_view kThreeLines = R"([{"accountId":"cash","amount":700},
    {"accountId":"sales","amount":-500},{"accountId":"rent","amount":-200}])";

class JournalRangeTest : public test_support::JournalTest {
 public:
  // An error gives an empty list, so a failed read shows as a mismatch wherever seqs are expected.
  std::vector<std::uint32_t> seqs(const core::Result<std::vector<JournalEntry>>& entries) {
    std::vector<std::uint32_t> found;
    if (!entries) return found;
    for (const JournalEntry& entry : *entries) found.push_back(entry.meta.seq);
    return found;
  }

  // Seq 1 is dated the 12th, seqs 2 and 3 the 10th, so seq order and date order disagree. Seq 2 is
  // the entry with three lines; many expectations here rest on these positions.
  void post_three() {
    posted_id(draft_text("2024-02-12"));
    posted_id(draft_text("2024-02-10", kThreeLines));
    posted_id(draft_text("2024-02-10"));
  }

  Json verify() {
    const auto reply = call("verifyChain");
    // The message is only built when the check fails, so `error()` is not touched on a good reply.
    // A failed call then returns null, which equals no expected object.
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : Json();
  }

  // The whole object is compared, so a reply with extra members, such as those that place a
  // derived table's difference, does not match.
  static Json broken_at(std::uint32_t seq, std::string_view reason) {
    return Json{{"ok", false}, {"brokenAtSeq", seq}, {"reason", reason}};
  }
};

TEST_F(JournalRangeTest, EntriesComeInPostingOrderWithTheirLines) {
  post_three();
  using Seqs = std::vector<std::uint32_t>;
  // Seq 1 comes first although its date is the latest. The next calls show that both bounds are
  // inclusive, that an absent one leaves its side open, and that an upper bound of the 11th drops
  // seq 1.
  EXPECT_EQ(seqs(list_entries_in_range(*ctx, std::nullopt, std::nullopt)), (Seqs{1, 2, 3}));
  EXPECT_EQ(seqs(list_entries_in_range(*ctx, "2024-02-10", "2024-02-10")), (Seqs{2, 3}));
  EXPECT_EQ(seqs(list_entries_in_range(*ctx, std::nullopt, "2024-02-11")), (Seqs{2, 3}));
  EXPECT_EQ(seqs(list_entries_in_range(*ctx, "2024-03-01", std::nullopt)), Seqs{});

  const auto entries = list_entries_in_range(*ctx, "2024-02-10", "2024-02-10");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->front().draft.lines.size(), 3u);
  EXPECT_EQ(entries->front().draft.lines[2].account_id, "rent");
  EXPECT_EQ(entries->back().draft.lines.size(), 2u);
}

TEST_F(JournalRangeTest, ListEntriesAnswersTheEntriesOfThePeriod) {
  post_three();
  // Only seq 1, dated the 12th, lies on or after the 11th.
  const auto reply = call("listEntries", R"([{"from":"2024-02-11"}])");
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(reply->size(), 1u);
  EXPECT_EQ((*reply)[0]["seq"], 1);
  EXPECT_EQ((*reply)[0], serialize_entry(entry((*reply)[0]["id"].get<std::string>())));
  // The 31st of February has the right shape but is no calendar day, so it has its own error code.
  // A misspelt member is refused rather than ignored, since ignoring it would list the whole
  // journal.
  EXPECT_EQ(call("listEntries", R"([{"from":"2024-02-31"}])").error().code, "INVALID_DATE");
  EXPECT_EQ(call("listEntries", R"([{"since":"2024-02-01"}])").error().message, core::kCheckFields);
}

// The entries a change touched, each by its id, with the entries reversing
// them, in posting order: seq 4 reverses seq 2.
TEST_F(JournalRangeTest, ListEntriesReadsTheNamedEntriesAndWhatReversesThem) {
  post_three();
  // Finds an id by its seq, so the cases can be written in posting order.
  const auto id_of = [&](int seq) {
    return rows_text("SELECT id FROM entries WHERE seq=?", {std::int64_t{seq}});
  };
  ASSERT_TRUE(call("reverseEntry", Json::array({id_of(2)}).dump()));
  // The ids' own order does not matter: asking for 3 and 1 gives 1, 3. Reversals are followed one
  // way only: asking for 2 also gives 4, but asking for 4 does not bring back 2. An empty list of
  // ids gives no entries, not the whole journal.
  const struct {
    std::vector<std::string> ids;
    std::vector<std::int64_t> seqs;
  } cases[] = {
      {{id_of(2)}, {2, 4}},
      {{id_of(3), id_of(1)}, {1, 3}},
      {{id_of(4)}, {4}},
      {{id_of(1), "no-such-entry"}, {1}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const auto reply = call("listEntries", Json::array({Json{{"ids", c.ids}}}).dump());
    ASSERT_TRUE(reply) << Json(c.ids).dump() << ": " << reply.error().message;
    std::vector<std::int64_t> found;
    for (const Json& entry : *reply) found.push_back(entry["seq"].get<std::int64_t>());
    EXPECT_EQ(found, c.seqs) << Json(c.ids).dump();
  }
  const auto named = call("listEntries", Json::array({Json{{"ids", {id_of(2)}}}}).dump());
  ASSERT_TRUE(named);
  EXPECT_EQ((*named)[0], serialize_entry(entry(id_of(2))));

  EXPECT_EQ(call("listEntries", R"([{"ids":["x"],"from":"2024-02-01"}])").error().message,
            "Give the entries' ids or a period, not both");
  EXPECT_EQ(call("listEntries", R"([{"ids":"x"}])").error().message, core::kCheckFields);
}

// The page of entries counted from the newest: seqs 1, 2, 3 and 5 are dated
// in February, 4 in March, and seq 2 has three lines.
TEST_F(JournalRangeTest, ListEntriesPagesThePeriodNewestFirst) {
  post_three();
  posted_id(draft_text("2024-03-01"));
  posted_id(draft_text("2024-02-11"));
  // Returns the seqs of a page with its total. A failed call gives a total of -1, which no case
  // expects.
  const auto page_seqs = [&](std::string_view argument) {
    std::vector<std::int64_t> found;
    const auto reply = call("listEntries", "[" + std::string(argument) + "]");
    EXPECT_TRUE(reply) << argument << ": " << reply.error().message;
    if (!reply) return std::pair{found, std::int64_t{-1}};
    for (const Json& entry : (*reply)["entries"]) found.push_back(entry["seq"].get<std::int64_t>());
    return std::pair{found, (*reply)["total"].get<std::int64_t>()};
  };
  using Seqs = std::vector<std::int64_t>;
  // February read newest first is 5, 3, 2, 1, so limit 2 with offset 2 gives 2, 1. The total stays
  // 4 when the limit is 0 or the offset passes the end. From the 11th on the page is 5, 4, 1: seq
  // 1 is dated after seq 5 but was posted earlier, so it comes last.
  const struct {
    std::string_view argument;
    Seqs seqs;
    std::int64_t total;
  } cases[] = {
      {R"({"from":"2024-02-01","to":"2024-02-29","limit":2})", {5, 3}, 4},
      {R"({"from":"2024-02-01","to":"2024-02-29","limit":2,"offset":2})", {2, 1}, 4},
      {R"({"from":"2024-02-01","to":"2024-02-29","limit":3,"offset":3})", {1}, 4},
      {R"({"from":"2024-02-01","to":"2024-02-29","limit":2,"offset":4})", {}, 4},
      {R"({"from":"2024-02-01","to":"2024-02-29","limit":0})", {}, 4},
      {R"({"limit":500})", {5, 4, 3, 2, 1}, 5},
      {R"({"from":"2024-02-11","limit":10})", {5, 4, 1}, 3},
      {R"({"from":"2024-04-01","limit":10})", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_seqs(c.argument), std::pair(c.seqs, c.total)) << c.argument;
  }

  // A paged entry is the entry the whole list gives, every line with it.
  const auto whole = call("listEntries", R"([{"from":"2024-02-10","to":"2024-02-10"}])");
  // The period holds seqs 2 and 3; newest first, offset 1 skips 3 and leaves 2, the first entry of
  // the whole list. Its three lines under a limit of 1 show that the limit counts entries and not
  // joined rows.
  const auto page =
      call("listEntries", R"([{"from":"2024-02-10","to":"2024-02-10","limit":1,"offset":1}])");
  ASSERT_TRUE(whole && page);
  ASSERT_EQ((*page)["entries"].size(), 1u);
  EXPECT_EQ((*page)["entries"][0], (*whole)[0]);
  EXPECT_EQ((*page)["entries"][0]["lines"].size(), 3u);

  // A whole number above the largest page gets the message that names the limits, while a
  // negative, fractional or text value fails the general check of the fields.
  EXPECT_EQ(call("listEntries", R"([{"limit":501}])").error().message,
            "limit must be a whole number from 0 to 500");
  for (const std::string_view bad : {R"([{"limit":-1}])", R"([{"limit":1.5}])",
                                     R"([{"limit":"9"}])", R"([{"limit":5,"offset":"x"}])"}) {
    EXPECT_EQ(call("listEntries", bad).error().message, core::kCheckFields) << bad;
  }
}

TEST_F(JournalRangeTest, AnEmptyOrUntouchedChainIsSound) {
  EXPECT_EQ(verify(), core::parse_json(R"({"ok":true})"));
  post_three();
  EXPECT_EQ(verify(), core::parse_json(R"({"ok":true})"));
}

TEST_F(JournalRangeTest, TheWalkReportsTheFirstBreak) {
  const struct {
    std::string_view tamper;
    std::string sql;
    Json expected;
  } cases[] = {
      {"memo", "UPDATE entries SET memo='Till takingz' WHERE seq=2",
       broken_at(2, "content does not match hash")},
      {"stored hash", "UPDATE entries SET hash=prev_hash WHERE seq=2",
       broken_at(2, "content does not match hash")},
      {"prevHash", "UPDATE entries SET prev_hash=hash WHERE seq=3",
       broken_at(3, "prevHash does not match previous entry")},
      {"line order",
       "UPDATE entry_lines SET line_no=line_no+10 WHERE line_no=1 AND entry_id=(SELECT id FROM "
       "entries WHERE seq=2)",
       broken_at(2, "content does not match hash")},
      {"lines of the last entry",
       "DELETE FROM entry_lines WHERE entry_id=(SELECT id FROM entries WHERE seq=3)",
       broken_at(3, "content does not match hash")},
      {"missing entry",
       "DELETE FROM entry_lines WHERE entry_id=(SELECT id FROM entries WHERE seq=2);"
       "DELETE FROM entry_state WHERE entry_id=(SELECT id FROM entries WHERE seq=2);"
       "DELETE FROM entries WHERE seq=2",
       broken_at(3, "expected seq 2")},
      {"seq", "UPDATE entries SET seq=7 WHERE seq=3", broken_at(7, "expected seq 3")},
      {"unknown source", "UPDATE entries SET source='gift' WHERE seq=1",
       broken_at(1, "content does not match hash")},
      {"line amount type", "UPDATE entry_lines SET amount='five' WHERE line_no=2",
       broken_at(1, "content does not match hash")},
  };
  for (const auto& c : cases) {
    // Sets the fixture up again, so each case changes a new book with entries 1 to 3 and no
    // earlier change hides a later one.
    SetUp();
    post_three();
    // The guard triggers go after the posting and before the change, which they would otherwise
    // refuse.
    exec(
        "DROP TRIGGER entries_immutable_u; DROP TRIGGER entries_immutable_d; "
        "DROP TRIGGER lines_immutable_u; DROP TRIGGER lines_immutable_d;");
    exec(c.sql);
    EXPECT_EQ(verify(), c.expected) << c.tamper;
  }
}

// Lines stored away from their entry's run (by a copy that renumbered rows,
// say) leave a sound chain sound.
TEST_F(JournalRangeTest, LinesStoredOutOfTheirRunStillVerify) {
  post_three();
  // Lines of seqs 1 and 2 are taken out and stored again after those of seq 3, highest line number
  // first, so the two entries' lines are mixed and run backwards. The triggers named here are
  // dropped first, so they do not fire on the delete or the insert.
  exec(
      "DROP TRIGGER lines_immutable_d; DROP TRIGGER lines_immutable_u; DROP TRIGGER "
      "entry_lines_balance; "
      "DROP TRIGGER entry_lines_dims_balance; DROP TRIGGER entry_lines_month_end; "
      "DROP TRIGGER entry_lines_dims_month_end; DROP TRIGGER entry_lines_branch_month_end; "
      "DROP TRIGGER entry_lines_department_month_end; DROP TRIGGER entry_lines_project_month_end;"
      "CREATE TEMP TABLE moved AS SELECT * FROM entry_lines WHERE entry_id IN (SELECT id FROM "
      "entries WHERE seq IN (1,2)) ORDER BY line_no DESC;"
      "DELETE FROM entry_lines WHERE entry_id IN (SELECT entry_id FROM moved);"
      "INSERT INTO entry_lines SELECT * FROM moved;");
  EXPECT_EQ(verify(), core::parse_json(R"({"ok":true})"));
  exec("UPDATE entry_lines SET memo='x' WHERE rowid=(SELECT max(rowid) FROM entry_lines)");
  EXPECT_FALSE(verify()["ok"]);
}

// The walks read the journal straight off the tables and indexes: no sort that
// would hold the whole journal aside.
TEST_F(JournalRangeTest, TheWalkNeedsNoSort) {
  std::string plan;
  // EXPLAIN QUERY PLAN gives one row per step, with its text in `detail`. SQLite writes "USE TEMP
  // B-TREE" there when it must sort, which is what the check below looks for.
  const auto add = [&plan](RowMap&& row) -> core::Result<RowFlow> {
    plan += std::string(row_str(row, "detail").value_or("")) + "\n";
    return RowFlow::Continue;
  };
  for (const std::string_view walk :
       {kEntryRowsInSeqOrder, kEntriesInStoredOrder, kLinesInStoredOrder}) {
    ASSERT_TRUE(query_each_row(db(), "EXPLAIN QUERY PLAN " + std::string(walk), {}, add));
  }
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// A line changed in the file itself, by plain SQLite with the guard trigger
// lifted and put back, is found when the book is opened again.
TEST_F(JournalRangeTest, ALineChangedInTheFileIsFound) {
  post_three();
  const std::string path = ::testing::TempDir() + "tavoro-tampered-book.sqlite3";
  // Removes a file left by an earlier run, so the copy starts from an empty database.
  std::remove(path.c_str());
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(raw, sqlite3_close);
  // SQLite copies the book into the file itself, through whatever storage the
  // build has.
  sqlite3_backup* copy = sqlite3_backup_init(raw, "main", db().handle(), "main");
  ASSERT_NE(copy, nullptr);
  // A step of -1 copies all pages at once. This is an EXPECT, so the finish below still runs and
  // releases the backup when the step fails.
  EXPECT_EQ(sqlite3_backup_step(copy, -1), SQLITE_DONE);
  ASSERT_EQ(sqlite3_backup_finish(copy), SQLITE_OK);
  sqlite3_stmt* read = nullptr;
  // The trigger's own SQL is read before it is dropped, so it can be put back word for word.
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT sql FROM sqlite_master WHERE name='lines_immutable_u'",
                               -1, &read, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  // The text belongs to the statement and is gone once that is finalized, so it is copied first.
  const std::string trigger = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
  sqlite3_finalize(read);
  // The first line of seq 2 goes from 700 to 701, while the stored hash still stands for 700.
  const std::string tamper =
      "DROP TRIGGER lines_immutable_u; UPDATE entry_lines SET amount=amount+1 WHERE line_no=1 AND "
      "entry_id=(SELECT id FROM entries WHERE seq=2); " +
      trigger + ";";
  ASSERT_EQ(sqlite3_exec(raw, tamper.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(raw);

  auto file = Connection::open_file(path);
  ASSERT_TRUE(file);
  auto reopened = test_support::open_test_books(std::move(*file), host);
  ASSERT_TRUE(reopened) << reopened.error().message;
  ctx.emplace(std::move(*reopened));
  EXPECT_EQ(verify(), broken_at(2, "content does not match hash"));
  // Drops the reopened book before its file is removed.
  ctx.reset();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tavoro::db
