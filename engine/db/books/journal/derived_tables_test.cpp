/*
 * Posts small books through the journal fixture, checks that the stored derived tables agree with
 * the sealed entries, then edits a table by direct SQL and compares the whole verifyChain reply
 * with the first difference it should name. The second fixture class inherits the helpers of the
 * first and adds a book spread over three months. Expected seqs follow the order of posting, not
 * of date, so adding or moving an entry in either book shifts the numbers in the case tables that
 * use it. Cases loop inside one test, each setting up and posting its own book before its edit.
 */
#include "db/books/journal/derived_tables.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/journal.hpp"
#include "db/books/journal/journal_range.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::draft_text;

// A small book: plain entries on two dates, a line with a branch, and an
// entry reversed twice whose first reversal a conflict entry undid, so the
// states hold every turn of the entries_state trigger.
class DerivedTablesTest : public test_support::JournalTest {
 public:
  // The base set-up comes first because the dimensions are added to the book it prepares, and both
  // branches are in place before any entry names them. Test bodies also call this directly to
  // start over between cases.
  void SetUp() override {
    JournalTest::SetUp();
    add_dimension("b-1", "branch");
    add_dimension("b-2", "branch");
  }

  // Call order fixes the seqs the case tables rely on: 1 is the plain entry of 12 February, 2 the
  // one with a branch, 3 the plain one of 10 February, 4 is x, 5 and 6 are its reversals and 7 is
  // the conflict entry. Seq 1 carries a later date than seqs 2 to 4, so a check that confused the
  // two orders would name the wrong entry.
  void post_book() {
    posted_id(draft_text("2024-02-12"));
    // The lines balance as 700 - 500 - 200 = 0. Only the cash line carries b-1, so an edit picked
    // by that branch alone reaches a single row by dimension.
    posted_id(draft_text(
        "2024-02-10",
        R"([{"accountId":"cash","amount":700,"dims":{"branch":"b-1"}},{"accountId":"sales","amount":-500},{"accountId":"rent","amount":-200}])"));
    posted_id(draft_text("2024-02-10"));
    const JournalEntry x = entry(posted_id(draft_text("2024-02-11")));
    // Kept in r1 because the conflict entry below must reverse this reversal, not x itself.
    const JournalEntry r1 = post_direct(reversal_of(x, core::EntrySource::Reversal));
    // This second reversal is never undone, so x stays reversed after seq 7 undoes seq 5. The
    // state cases depend on that: marking seq 4 as live again has to count as a difference.
    post_direct(reversal_of(x, core::EntrySource::Reversal));
    post_direct(reversal_of(r1, core::EntrySource::Conflict));
  }

  // Gives an empty string when the query fails or its value is not text, so a caller's comparison
  // carries on instead of following a null pointer.
  std::string id_at(int seq) {
    const auto value =
        query_scalar(db(), "SELECT id FROM entries WHERE seq=" + std::to_string(seq));
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? *text : std::string();
  }

  Json verify() {
    const auto reply = call("verifyChain");
    // An unsound book still comes back as a successful reply, with ok false inside it; this fails
    // only when the call itself does. The error is read only then, because gtest evaluates the
    // streamed message after the condition has failed.
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : Json();
  }
  // The tally of every posted entry (keyed by `key`) matches the stored tables,
  // no grouped read finds a difference and verifyChain answers sound; the
  // tally is kept for the test's later tampering.
  DerivedTally expect_sound(std::uint64_t key) {
    // Uses EXPECT rather than ASSERT throughout, because gtest's fatal assertions return without a
    // value and cannot stand in a function that returns one. That is also why the failed read
    // needs its own early return before the entries are dereferenced.
    DerivedTally tally(key);
    const auto entries = list_entries_in_range(*ctx, std::nullopt, std::nullopt);
    EXPECT_TRUE(entries);
    if (!entries) return tally;
    for (const JournalEntry& posted : *entries) tally.add_entry(posted);
    // Comparing the result itself with true makes an error fail here as well as a mismatch.
    EXPECT_EQ(tally.matches_stored(*ctx), true);
    // Two layers are checked: the outer result says the tables could be read, the inner optional
    // being empty says no row differed. The inner one may be looked at only when the outer one
    // holds.
    const auto located = first_derived_difference(*ctx);
    EXPECT_TRUE(located);
    if (located) {
      EXPECT_FALSE(*located);
    }
    // The whole reply is compared, so a stray reason or row member beside ok would fail too.
    EXPECT_EQ(verify(), core::parse_json(R"({"ok":true})"));
    return tally;
  }
};

TEST_F(DerivedTablesTest, TheTallyOfAnUntouchedBookMatchesItsTables) {
  post_book();
  DerivedTally tally = expect_sound(12345);

  // One cent more on one day is enough.
  exec("UPDATE account_daily SET signed=signed+1 WHERE account_id='rent'");
  // The tally holds only the sums taken from the journal and reads the stored tables anew on each
  // call, so the object filled before the edit still serves. Here the rent of 10 February went
  // from -200 to -199.
  EXPECT_EQ(tally.matches_stored(*ctx), false);
}

// The seq expected is the lowest among the entries behind the row: seqs 2 and 3 both move cash on
// 10 February, so 2 is named. A row no entry accounts for has no brokenAtSeq at all. Moving the
// b-1 row to b-2 leaves one row missing and one extra, and the missing b-1 is named because it
// comes first in key order.
TEST_F(DerivedTablesTest, AnEditedDerivedRowIsNamedByAccountAndDate) {
  const struct {
    std::string_view tamper;
    std::string sql;
    std::string expected;
  } cases[] = {
      {"daily amount",
       "UPDATE account_daily SET signed=signed+100000000 WHERE account_id='cash' AND "
       "date='2024-02-10'",
       R"({"ok":false,"brokenAtSeq":2,"reason":"daily balance does not match the journal",)"
       R"("table":"account_daily","accountId":"cash","date":"2024-02-10"})"},
      {"daily row no line gives",
       "INSERT INTO account_daily(account_id,date,signed) VALUES('bank','2024-01-05',1)",
       R"({"ok":false,"reason":"daily balance does not match the journal",)"
       R"("table":"account_daily","accountId":"bank","date":"2024-01-05"})"},
      {"daily row gone", "DELETE FROM account_daily WHERE account_id='sales' AND date='2024-02-12'",
       R"({"ok":false,"brokenAtSeq":1,"reason":"daily balance does not match the journal",)"
       R"("table":"account_daily","accountId":"sales","date":"2024-02-12"})"},
      {"credits amount",
       "UPDATE account_daily SET credits=credits-1 WHERE account_id='rent' AND date='2024-02-10'",
       R"({"ok":false,"brokenAtSeq":2,"reason":"daily credits do not match the journal",)"
       R"("table":"account_daily","accountId":"rent","date":"2024-02-10"})"},
      {"credits on a day of debits alone",
       "UPDATE account_daily SET credits=-1 WHERE account_id='cash' AND date='2024-02-12'",
       R"({"ok":false,"brokenAtSeq":1,"reason":"daily credits do not match the journal",)"
       R"("table":"account_daily","accountId":"cash","date":"2024-02-12"})"},
      {"dims amount", "UPDATE account_daily_dims SET signed=signed-1 WHERE branch_id='b-1'",
       R"({"ok":false,"brokenAtSeq":2,"reason":"daily balance by dimension does not match the )"
       R"(journal","table":"account_daily_dims","accountId":"cash","date":"2024-02-10",)"
       R"("branchId":"b-1","departmentId":null,"projectId":null})"},
      {"dims moved to another branch",
       "UPDATE account_daily_dims SET branch_id='b-2' WHERE branch_id='b-1'",
       R"({"ok":false,"brokenAtSeq":2,"reason":"daily balance by dimension does not match the )"
       R"(journal","table":"account_daily_dims","accountId":"cash","date":"2024-02-10",)"
       R"("branchId":"b-1","departmentId":null,"projectId":null})"},
  };
  for (const auto& c : cases) {
    // Needed because gtest runs SetUp once per test, not once per case. Without it the previous
    // edit would remain and the seqs would no longer start at 1.
    SetUp();
    post_book();
    exec(c.sql);
    EXPECT_EQ(verify(), core::parse_json(c.expected)) << c.tamper;
  }
}

// Differences are looked for in seq order, and each case alters the state of one entry, so the seq
// and the id in the reply must both belong to that entry. The two reversed entries cover states
// replayed from reversals, while seq 3 covers an entry nothing reversed.
TEST_F(DerivedTablesTest, AnEditedEntryStateIsNamedAtItsEntry) {
  const struct {
    std::string_view tamper;
    std::string sql;  // ?1 is the id of the entry at seq 3
    int seq;
  } cases[] = {
      {"standing entry taken out",
       "UPDATE entry_state SET live=0,reversed_by='x' WHERE entry_id=?1", 3},
      {"standing entry's state gone", "DELETE FROM entry_state WHERE entry_id=?1", 3},
      // Seq 4 was reversed by seq 5 and 6, and the conflict entry at 7 undid 5.
      {"reversed entry standing again",
       "UPDATE entry_state SET live=1,reversed_by=NULL WHERE entry_id=(SELECT id FROM entries "
       "WHERE seq=4)",
       4},
      {"undone reversal standing again",
       "UPDATE entry_state SET live=1,reversed_by=NULL WHERE entry_id=(SELECT id FROM entries "
       "WHERE seq=5)",
       5},
  };
  for (const auto& c : cases) {
    SetUp();
    post_book();
    std::string sql = c.sql;
    const std::string id = id_at(3);
    // The id is put into the text, in quotes, because exec is given plain SQL with nothing bound
    // to it. Cases that find their entry by a subquery have no placeholder and pass through
    // unchanged.
    if (const auto at = sql.find("?1"); at != std::string::npos) sql.replace(at, 2, "'" + id + "'");
    exec(sql);
    // The ids can be looked up after the edit because the cases change entry_state only and leave
    // the entries in place.
    Json expected{{"ok", false},
                  {"brokenAtSeq", c.seq},
                  {"reason", kEntryStateDiffers},
                  {"table", "entry_state"},
                  {"entryId", id_at(c.seq)}};
    EXPECT_EQ(verify(), expected) << c.tamper;
  }

  SetUp();
  post_book();
  exec("INSERT INTO entry_state(entry_id,live,reversed_by) VALUES('ghost',1,NULL)");
  // A state row whose id matches no entry has no seq to report, so the id alone identifies it.
  EXPECT_EQ(verify(), core::parse_json(R"({"ok":false,"reason":"entry state does not match the )"
                                       R"(journal","table":"entry_state","entryId":"ghost"})"));
}

// A posting counts its entry once on its day when a line of it has no tag and
// its source is not payroll's; the grouped read of the lines agrees.
TEST_F(DerivedTablesTest, APostingCountsItsUntaggedEntryOnceOnItsDay) {
  posted_id(draft_text("2024-05-02"));
  posted_id(draft_text(
      "2024-05-02",
      R"([{"accountId":"cash","amount":70,"dims":{"branch":"b-1"}},{"accountId":"sales","amount":-70}])"));
  posted_id(draft_text("2024-05-02",
                       R"([{"accountId":"cash","amount":30,"dims":{"branch":"b-1"}},)"
                       R"({"accountId":"sales","amount":-30,"dims":{"branch":"b-2"}}])"));
  // Its lines carry no tag, so the source alone keeps it out of the count.
  EntryDraft payroll = test_support::draft_of(draft_text("2024-05-02"));
  payroll.source = core::EntrySource::Payroll;
  post_direct(std::move(payroll));
  // The plain entry counts once however many of its lines lack a tag, and the second counts for
  // its sales line. The third has a branch on both lines and the fourth is payroll, which leaves
  // 2.
  EXPECT_EQ(rows("SELECT entries FROM untagged_entry_days WHERE date='2024-05-02'"), 2);
  EXPECT_EQ(rows("SELECT count(*) FROM untagged_entry_days"), 1);
  expect_sound(99);
}

// Entries over three months, two of them back-dated behind later months, on
// one account with and without a branch, so that each month-end row holds
// movement from more than one entry.
class MonthEndTablesTest : public DerivedTablesTest {
 public:
  // Seqs run 1 for March, 2 for 20 January, 3 for February and 4 for 5 January. An entry posted
  // behind later months has to raise their running balances too: seq 4 adds its 100 to cash in
  // January, February and March alike.
  void post_months_book() {
    posted_id(draft_text(
        "2024-03-05",
        R"([{"accountId":"cash","amount":500,"dims":{"branch":"b-1"}},{"accountId":"sales","amount":-500}])"));
    posted_id(draft_text(
        "2024-01-20",
        R"([{"accountId":"cash","amount":300,"dims":{"branch":"b-1"}},{"accountId":"sales","amount":-300}])"));
    posted_id(draft_text(
        "2024-02-14",
        R"([{"accountId":"rent","amount":200,"dims":{"branch":"b-2"}},{"accountId":"cash","amount":-200}])"));
    posted_id(draft_text("2024-01-05", R"([{"accountId":"cash","amount":100},
                                           {"accountId":"sales","amount":-100}])"));
  }
};

TEST_F(MonthEndTablesTest, AnUntouchedBookWithBackDatedEntriesIsSound) {
  post_months_book();
  // Cash closes January at 300 + 100 = 400, February at 400 - 200 = 200 and March at 200 + 500 =
  // 700. All three rows must match for the count to reach 3.
  EXPECT_EQ(
      rows("SELECT count(*) FROM account_month_end WHERE account_id='cash' AND ((month='2024-01' "
           "AND running=400) OR (month='2024-02' AND running=200) OR (month='2024-03' AND "
           "running=700))"),
      3);
  expect_sound(777);
}

// A month's row names the lowest seq that moved it in that month, so sales in January gives 2
// although seq 4 has the earlier date. A combination looks across all months, which gives 1 for
// cash with b-1. Moving the rent row from b-2 to b-1 makes the extra b-1 row come first in key
// order, and as no entry moved rent there, no seq is given.
TEST_F(MonthEndTablesTest, AnEditedMonthEndRowIsNamedByItsKeys) {
  const struct {
    std::string_view tamper;
    std::string sql;
    std::string expected;
  } cases[] = {
      {"running balance changed",
       "UPDATE account_month_end SET running=running+1 WHERE account_id='cash' AND "
       "month='2024-02'",
       R"({"ok":false,"brokenAtSeq":3,"reason":"month-end balance does not match the journal",)"
       R"("table":"account_month_end","accountId":"cash","month":"2024-02"})"},
      {"month-end row gone",
       "DELETE FROM account_month_end WHERE account_id='sales' AND month='2024-01'",
       R"({"ok":false,"brokenAtSeq":2,"reason":"month-end balance does not match the journal",)"
       R"("table":"account_month_end","accountId":"sales","month":"2024-01"})"},
      // The balance it holds is right; the account did not move that month.
      {"row for a month with no movement",
       "INSERT INTO account_month_end(account_id,month,running) VALUES('cash','2024-04',700)",
       R"({"ok":false,"reason":"month-end balance does not match the journal",)"
       R"("table":"account_month_end","accountId":"cash","month":"2024-04"})"},
      {"running balance by dimension changed",
       "UPDATE account_month_end_dims SET running=running-5 WHERE account_id='cash' AND "
       "branch_id='b-1' AND month='2024-03'",
       R"({"ok":false,"brokenAtSeq":1,"reason":"month-end balance by dimension does not match )"
       R"(the journal","table":"account_month_end_dims","accountId":"cash","branchId":"b-1",)"
       R"("departmentId":null,"projectId":null,"month":"2024-03"})"},
      {"month-end row by dimension moved to another branch",
       "UPDATE account_month_end_dims SET branch_id='b-1' WHERE account_id='rent'",
       R"({"ok":false,"reason":"month-end balance by dimension does not match the journal",)"
       R"("table":"account_month_end_dims","accountId":"rent","branchId":"b-1",)"
       R"("departmentId":null,"projectId":null,"month":"2024-02"})"},
      {"unassigned month-end row by dimension gone",
       "DELETE FROM account_month_end_dims WHERE account_id='cash' AND branch_id='' AND "
       "month='2024-02'",
       R"({"ok":false,"brokenAtSeq":3,"reason":"month-end balance by dimension does not match )"
       R"(the journal","table":"account_month_end_dims","accountId":"cash","branchId":null,)"
       R"("departmentId":null,"projectId":null,"month":"2024-02"})"},
      {"running balance by tag changed",
       "UPDATE account_month_end_tags SET running=running+3 WHERE account_id='cash' AND "
       "kind='branch' AND dimension_id='b-1' AND month='2024-03'",
       R"({"ok":false,"brokenAtSeq":1,"reason":"month-end balance by tag does not match the )"
       R"(journal","table":"account_month_end_tags","accountId":"cash","kind":"branch",)"
       R"("dimensionId":"b-1","month":"2024-03"})"},
      {"month-end row by tag moved to another branch",
       "UPDATE account_month_end_tags SET dimension_id='b-1' WHERE account_id='rent' AND "
       "kind='branch'",
       R"({"ok":false,"reason":"month-end balance by tag does not match the journal",)"
       R"("table":"account_month_end_tags","accountId":"rent","kind":"branch",)"
       R"("dimensionId":"b-1","month":"2024-02"})"},
      // Cash moved without a department in January and February alike.
      // Lines without a department keep no row by tag: a row for them is not
      // the journal's.
      {"unassigned month-end row by tag added",
       "INSERT INTO account_month_end_tags VALUES('cash','department','','2024-02',100)",
       R"({"ok":false,"brokenAtSeq":3,"reason":"month-end balance by tag does not match the )"
       R"(journal","table":"account_month_end_tags","accountId":"cash","kind":"department",)"
       R"("dimensionId":null,"month":"2024-02"})"},
      {"combination's first month changed",
       "UPDATE account_combinations SET first_month='2024-02' WHERE account_id='cash' AND "
       "branch_id='b-1'",
       R"({"ok":false,"brokenAtSeq":1,"reason":"tag combinations do not match the journal",)"
       R"("table":"account_combinations","accountId":"cash","branchId":"b-1",)"
       R"("departmentId":null,"projectId":null})"},
      {"combination that never moved",
       "INSERT INTO account_combinations(account_id,branch_id,department_id,project_id,"
       "first_month,last_month) VALUES('rent','b-1','','','2024-02','2024-02')",
       R"({"ok":false,"reason":"tag combinations do not match the journal",)"
       R"("table":"account_combinations","accountId":"rent","branchId":"b-1",)"
       R"("departmentId":null,"projectId":null})"},
      // Each entry of the book has a line without a tag.
      {"untagged entries of a day changed",
       "UPDATE untagged_entry_days SET entries=2 WHERE date='2024-02-14'",
       R"({"ok":false,"brokenAtSeq":3,"reason":"untagged entries by day do not match the )"
       R"(journal","table":"untagged_entry_days","date":"2024-02-14"})"},
      {"untagged day gone", "DELETE FROM untagged_entry_days WHERE date='2024-01-20'",
       R"({"ok":false,"brokenAtSeq":2,"reason":"untagged entries by day do not match the )"
       R"(journal","table":"untagged_entry_days","date":"2024-01-20"})"},
      {"untagged day with no entry", "INSERT INTO untagged_entry_days VALUES('2024-04-01',1)",
       R"({"ok":false,"reason":"untagged entries by day do not match the journal",)"
       R"("table":"untagged_entry_days","date":"2024-04-01"})"},
  };
  for (const auto& c : cases) {
    SetUp();
    post_months_book();
    exec(c.sql);
    EXPECT_EQ(verify(), core::parse_json(c.expected)) << c.tamper;
  }
}

// The newest entries deleted with everything the triggers kept for them: the
// chain that is left is sound, but the device events recorded more.
TEST_F(DerivedTablesTest, DeletingTheNewestEntriesIsNamed) {
  post_book();
  // Entries go last because the lines and states to delete are found through them; removed first,
  // the subqueries would select nothing. The recorded device events are not touched.
  exec(
      "DROP TRIGGER entries_immutable_d; DROP TRIGGER lines_immutable_d;"
      "DELETE FROM entry_lines WHERE entry_id IN (SELECT id FROM entries WHERE seq>=6);"
      "DELETE FROM entry_state WHERE entry_id IN (SELECT id FROM entries WHERE seq>=6);"
      "DELETE FROM entries WHERE seq>=6;");
  // Seqs 1 to 5 remain, so the first one missing is 6, while the device's events still record 7 as
  // the last posted.
  EXPECT_EQ(verify(),
            core::parse_json(
                R"({"ok":false,"brokenAtSeq":6,"reason":"expected seq 6","lastRecordedSeq":7})"));
}

}  // namespace
}  // namespace tavoro::db
