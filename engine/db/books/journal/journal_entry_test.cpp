/*
 * Posts drafts through the journal fixture, then checks the result three ways: the reply's JSON,
 * the entry read back from the store, and direct SQL on the tables kept beside it (entry_state,
 * account_daily, doc_claims and others). Chain and JSON tests compare the reply with the stored
 * entry, so a field lost on either path shows up. Refusal tests run raw SQL as well, since the
 * book's own triggers and constraints must hold without the engine's checks. Expected counts and
 * sums rest on the fixture's default draft, which has two lines and puts 500 on cash for
 * 2024-02-10.
 */
#include "db/books/journal/journal_entry.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/journal.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class JournalEntryTest : public test_support::JournalTest {
 protected:
  // Keeps iteration order, so comparing the result with a vector pins the order of the members as
  // well as which ones are present.
  std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  }

  // The id is joined straight into the SQL text, so it must hold no single quote; the ids here
  // come from entries just posted.
  std::int64_t live(std::string_view id) {
    return count("SELECT live FROM entry_state WHERE entry_id='" + std::string(id) + "'");
  }

  // A NULL column, a missing row and a failed query all come back as "(none)", so tests pair this
  // with live() to tell that the row is really there.
  std::string reversed_by(std::string_view id) {
    const auto value = query_scalar(
        db(), "SELECT reversed_by FROM entry_state WHERE entry_id='" + std::string(id) + "'");
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? *text : std::string("(none)");
  }
};

TEST_F(JournalEntryTest, EntriesChainInPostingOrder) {
  const auto first = post(test_support::draft_text());
  const auto second = post(test_support::draft_text("2024-02-11"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)["seq"], 1);
  // On an empty journal last_entry_seq_hash answers a default head, seq 0 and kChainStartHash, and
  // sealing adds one to the seq; hence 1 and the start hash here.
  EXPECT_EQ((*first)["prevHash"], std::string(kChainStartHash));
  EXPECT_EQ((*second)["seq"], 2);
  EXPECT_EQ((*second)["prevHash"], (*first)["hash"]);

  const JournalEntry stored = entry((*second)["id"].get<std::string>());
  EXPECT_EQ(serialize_entry(stored), *second);
  // Recomputes the hash from what was read back, so a hashed field that the store dropped or
  // altered would fail here even if the reply looked right.
  EXPECT_EQ(core::journal_entry_hash(stored.draft, stored.meta), stored.hash);
}

TEST_F(JournalEntryTest, RepliesLeaveOutWhatTheHashKeepsAsNull) {
  const auto reply = post(test_support::draft_text());
  ASSERT_TRUE(reply);
  EXPECT_EQ(keys_of(*reply), (std::vector<std::string>{
                                 "date", "memo", "lines", "source", "id", "seq", "claimId",
                                 "createdById", "createdByName", "createdAt", "prevHash", "hash"}));
  EXPECT_TRUE((*reply)["createdById"].is_null());
  EXPECT_TRUE((*reply)["createdByName"].is_null());
  EXPECT_EQ(keys_of((*reply)["lines"][0]),
            (std::vector<std::string>{"dims", "accountId", "amount"}));
  EXPECT_EQ((*reply)["lines"][0]["dims"], Json::object());

  const JournalEntry stored = entry((*reply)["id"].get<std::string>());
  // The hashed form writes an absent optional member as null where the reply leaves it out. The
  // two forms are therefore not interchangeable: hashing the reply would cover a different text.
  const Json hashed = core::journal_entry_json(stored.draft, stored.meta);
  EXPECT_TRUE(hashed["sourceRef"].is_null());
  EXPECT_TRUE(hashed["lines"][0]["memo"].is_null());
  EXPECT_TRUE(hashed["lines"][0]["contactId"].is_null());
}

TEST_F(JournalEntryTest, TheSessionActorSignsTheEntry) {
  // Must be set before posting, because sealing copies the actor's id and name into the entry's
  // metadata; with no actor both stay null, as the test above expects.
  ctx->session_actor = test_support::member_actor({"money.edit"});
  const auto reply = post(test_support::draft_text());
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["createdById"], "m-1");
  EXPECT_EQ((*reply)["createdByName"], "Akinyi");
}

TEST_F(JournalEntryTest, KeptDraftsIgnoreUnknownMembers) {
  const auto draft = read_entry_draft(core::parse_json(
      R"({"date":"2024-02-10","memo":"m","source":{"opening":null},"note":"x","lines":[
          {"accountId":"cash","amount":5,"colour":"red","dims":{"branch":"b","shade":1}},
          {"accountId":"sales","amount":-5}]})"));
  ASSERT_TRUE(draft) << draft.error().message;
  EXPECT_EQ(draft->source, core::EntrySource::Opening);
  EXPECT_EQ(draft->lines[0].dims.branch, "b");

  // Each draft has one reason to be refused, in order: no date, a source word that is not known,
  // and a line without accountId. All three give the same message.
  for (const char* bad :
       {R"({"memo":"m","source":"manual","lines":[]})",
        R"({"date":"2024-02-10","memo":"m","source":"journal","lines":[]})",
        R"({"date":"2024-02-10","memo":"m","source":"manual","lines":[{"amount":1}]})"}) {
    const auto read = read_entry_draft(core::parse_json(bad));
    ASSERT_FALSE(read) << bad;
    EXPECT_EQ(read.error().message, core::kCheckFields);
  }
}

TEST_F(JournalEntryTest, ReadersOfOneEntry) {
  EXPECT_EQ(get_entry(*ctx, "nope").error().message, kEntryNotFound);
  EXPECT_EQ(load_entry_date(*ctx, "nope").error().message, kEntryNotFound);
  // Unlike the two readers above, an unknown id is an ordinary answer here and not an error.
  EXPECT_EQ(entry_is_reversed(*ctx, "nope"), false);

  const std::string id = posted_id(test_support::draft_text("2024-01-31"));
  EXPECT_EQ(load_entry_date(*ctx, id), "2024-01-31");
  // Locks up to the entry's own date, which shows that the lock includes its last day: an entry of
  // 2024-01-31 is refused under a lock of 2024-01-31.
  lock_books("2024-01-31");
  const auto locked = load_entry_date(*ctx, id);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().code, "PERIOD_LOCKED");
}

TEST_F(JournalEntryTest, StoredRowsRefuseChange) {
  const std::string id = posted_id(test_support::draft_text());
  // SQLite triggers fire per row, so the entry_vat cases below need a row to touch; on an empty
  // table those statements would change nothing and succeed.
  exec("INSERT INTO entry_vat VALUES('" + id + "','sale','standard',1600,500,80)");
  const struct {
    std::string sql;
    std::string message;
  } cases[] = {
      {"UPDATE entries SET memo='x'", "journal entries are immutable"},
      {"DELETE FROM entries", "journal entries are immutable"},
      {"UPDATE entry_lines SET amount=1", "journal lines are immutable"},
      {"DELETE FROM entry_lines", "journal lines are immutable"},
      {"UPDATE entry_vat SET vat=1", "journal lines are immutable"},
      {"DELETE FROM entry_vat", "journal lines are immutable"},
  };
  for (const auto& c : cases) {
    const auto refused = write_transaction(*ctx, [&](BooksContext& inner) -> core::Status {
      auto done = sql_execute(inner.connection, c.sql);
      if (!done) return std::unexpected(done.error());
      return {};
    });
    ASSERT_FALSE(refused) << c.sql;
    EXPECT_EQ(refused.error().code, "RECORD_KEPT") << c.sql;
    // The engine never passes SQLite's text on; the trigger's own words are these.
    EXPECT_NE(sqlite3_exec(db().handle(), c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(std::string(sqlite3_errmsg(db().handle())), c.message) << c.sql;
  }
  // Both lines of the posted draft are still there after each DELETE was tried through the engine
  // and directly.
  EXPECT_EQ(count("SELECT count(*) FROM entry_lines"), 2);
}

// The contact index reads a line's day off the line, so a line with a
// contact holds its entry's date and no other line holds one.
TEST_F(JournalEntryTest, ALineWithAContactCarriesItsEntrysDate) {
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-1','customer','Wanjiru Stores')");
  const std::string id = posted_id(test_support::draft_text(
      "2024-02-10", R"([{"accountId":"cash","amount":500,"contactId":"c-1"},
                        {"accountId":"sales","amount":-500}])"));
  EXPECT_EQ(count("SELECT count(*) FROM entry_lines WHERE entry_id='" + id +
                  "' AND line_no=1 AND entry_date='2024-02-10'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM entry_lines WHERE entry_id='" + id +
                  "' AND line_no=2 AND entry_date IS NULL"),
            1);
  // Line number 3 is free, as the entry has two lines. The first two cases set only one of contact
  // and date, which the CHECK refuses; the third sets both but is a day off the entry's
  // 2024-02-10, which the CHECK cannot see and a separate rule catches.
  const struct {
    std::string values;
    std::string message;
  } cases[] = {
      {"3,'cash',1,'c-1',NULL",
       "CHECK constraint failed: (entry_date IS NULL) = (contact_id IS NULL)"},
      {"3,'cash',1,NULL,'2024-02-10'",
       "CHECK constraint failed: (entry_date IS NULL) = (contact_id IS NULL)"},
      {"3,'cash',1,'c-1','2024-02-11'", "A line with a contact carries its entry's date"},
  };
  for (const auto& c : cases) {
    const std::string sql =
        "INSERT INTO entry_lines(entry_id,line_no,account_id,amount,contact_id,entry_date) "
        "VALUES('" +
        id + "'," + c.values + ")";
    EXPECT_NE(sqlite3_exec(db().handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(std::string(sqlite3_errmsg(db().handle())), c.message) << c.values;
  }
  EXPECT_EQ(count("SELECT count(*) FROM entry_lines"), 2);
}

TEST_F(JournalEntryTest, TheFirstReversalTakesAnEntryOutAndConflictsHandItOn) {
  const JournalEntry x = entry(posted_id(test_support::draft_text()));
  EXPECT_EQ(live(x.meta.id), 1);
  // Both reversals name x, so x has a second one in reserve when the first is undone below.
  const JournalEntry r1 = post_direct(reversal_of(x, core::EntrySource::Reversal));
  const JournalEntry r2 = post_direct(reversal_of(x, core::EntrySource::Reversal));
  EXPECT_EQ(live(x.meta.id), 0);
  EXPECT_EQ(reversed_by(x.meta.id), r1.meta.id) << "a later reversal leaves the first in place";
  EXPECT_EQ(entry_is_reversed(*ctx, x.meta.id), true);

  // Undoing r1 passes x on to r2, the reversal still standing, so x stays out and its live value
  // never returns to 1 at this step.
  post_direct(reversal_of(r1, core::EntrySource::Conflict));
  EXPECT_EQ(reversed_by(x.meta.id), r2.meta.id);
  EXPECT_EQ(live(x.meta.id), 0);
  EXPECT_EQ(live(r1.meta.id), 0);

  // With r2 undone as well, no reversal of x stands, and only now does x count as live again.
  post_direct(reversal_of(r2, core::EntrySource::Conflict));
  EXPECT_EQ(reversed_by(x.meta.id), "(none)");
  EXPECT_EQ(live(x.meta.id), 1);
  EXPECT_EQ(entry_is_reversed(*ctx, x.meta.id), false);
}

TEST_F(JournalEntryTest, DailyTotalsFollowEveryLine) {
  add_dimension("b-1", "branch");
  add_dimension("b-2", "branch");  // two and no default: a line without one stays unassigned
  posted_id(test_support::draft_text());
  posted_id(test_support::draft_text(
      "2024-02-10",
      R"([{"accountId":"cash","amount":200,"dims":{"branch":"b-1"}},{"accountId":"rent","amount":-200}])"));
  // The account's daily total takes in both postings whatever their branch: 500 + 200 = 700. The
  // two queries below split the same 700 into 500 unassigned and 200 under b-1.
  EXPECT_EQ(count("SELECT signed FROM account_daily WHERE account_id='cash' AND date='2024-02-10'"),
            700);
  EXPECT_EQ(count("SELECT signed FROM account_daily_dims WHERE account_id='cash' AND "
                  "branch_id='' AND department_id='' AND project_id=''"),
            500);
  EXPECT_EQ(count("SELECT signed FROM account_daily_dims WHERE account_id='cash' AND "
                  "branch_id='b-1'"),
            200);
}

TEST_F(JournalEntryTest, PostingsJoinTheWritesClaim) {
  const JournalEntry x = entry(posted_id(test_support::draft_text("2024-02-10")));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE id='" + x.meta.claim_id +
                  "' AND action='post' AND earliest='2024-02-10'"),
            1);

  // Two postings in one write share its claim, whose earliest date is the lower.
  const auto two = write_transaction(*ctx, [&](BooksContext& inner) -> core::Status {
    // The later date goes first on purpose: the claim starts at 2024-02-12 and the second posting
    // has to lower it to 2024-02-11. In ascending order the test would pass even if the date were
    // never lowered.
    for (const char* date : {"2024-02-12", "2024-02-11"}) {
      auto posted = post_entry(inner, test_support::draft_of(test_support::draft_text(date)));
      if (!posted) return std::unexpected(posted.error());
    }
    return {};
  });
  ASSERT_TRUE(two);
  // seq>1 leaves out x, which was posted in an earlier write and has a claim of its own.
  EXPECT_EQ(count("SELECT count(DISTINCT claim_id) FROM entries WHERE seq>1"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims d JOIN entries e ON e.claim_id=d.id WHERE "
                  "e.seq=2 AND d.earliest='2024-02-11'"),
            1);

  const JournalEntry r = post_direct(reversal_of(x, core::EntrySource::Reversal));
  EXPECT_EQ(count("SELECT count(*) FROM claim_docs WHERE claim_id='" + r.meta.claim_id +
                  "' AND doc='entry:" + x.meta.id + "'"),
            1);
  // journal_post adds the reversed entry to the claim's docs only when the source is not Conflict,
  // so this claim lists none.
  const JournalEntry undo = post_direct(reversal_of(r, core::EntrySource::Conflict));
  EXPECT_EQ(count("SELECT count(*) FROM claim_docs WHERE claim_id='" + undo.meta.claim_id + "'"), 0)
      << "a conflict entry does not claim what it undoes";
}

TEST_F(JournalEntryTest, AFailedPostingLeavesTheChainHeadAlone) {
  // The second posting passes every check but overflows the day's total of
  // cash, stood at the edge of the safe range as a damaged book might hold it.
  posted_id(test_support::draft_text("2024-02-10"));
  // 9007199254740991 is 2^53 - 1, the largest safe amount, so another 500 on cash that day cannot
  // be added. Only account_daily is altered; the journal's volume, checked earlier, still has
  // room.
  exec("UPDATE account_daily SET signed=9007199254740991 WHERE account_id='cash'");
  const auto head = last_entry_seq_hash(*ctx);
  EXPECT_FALSE(post(test_support::draft_text("2024-02-10")));
  EXPECT_EQ(last_entry_seq_hash(*ctx)->hash, head->hash);
  // A different day has its own total, so this posting goes through. It gets seq 2, which shows
  // the failed one used up no number.
  const auto next = post(test_support::draft_text("2024-02-11"));
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["seq"], 2);
  // The first and the last posting are audited; the failed one leaves no row.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='journal.post'"), 2);
}

}  // namespace
}  // namespace tavoro::db
