/*
 * Seeds a small book, runs the rules under different filters and counts which statement lines end
 * up with a rule's suggestion. As the seeded rule turns no line down, those counts show what the
 * filter selected. SetUp has to run first, because the lines refer to its statement and bank
 * account. A run counts changed suggestions only, so a test that wants the same line counted twice
 * clears its suggestion in between. The last test leaves runs aside and checks how a single stored
 * line is read back.
 */
#include "db/books/rules/rule_runs.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/base/testing/books_fixture.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;

// One rule that matches every line, so a run suggests its account to exactly
// the lines it selects.
class RuleRunsTest : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    run("INSERT INTO accounts(id,code,name,type) VALUES('bank','1020','Bank','asset'),"
        "('fees','6900','Fees','expense');"
        "INSERT INTO rules(id,priority,match_json,account_id) VALUES('all',1,'{}','fees');"
        "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
        "period_end,currency,imported_at) VALUES('s','bank','s.csv','h','2024-01-01','2024-01-01',"
        "'KES','t')");
  }

  void run(std::string_view sql) {
    // A failed ASSERT in a helper leaves just the helper: the test is marked as failed, but its
    // body goes on.
    const auto done = sql_execute_batch(db(), sql);
    ASSERT_TRUE(done) << done.error().message;
  }

  void add_line(std::string_view id, std::string_view description,
                std::string_view counterparty = "") {
    // The id doubles as the fingerprint, so distinct ids give distinct lines. NULLIF stores the
    // default empty counterparty as NULL, which takes the word filter through its COALESCE.
    const auto added = sql_execute(
        db(),
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,counterparty,imported_at) VALUES(?,'s',?,'bank','bank','2024-01-01',"
        "?,-100,NULLIF(?,''),'2024-01-02T00:00:00Z')",
        {std::string(id), std::string(id), std::string(description), std::string(counterparty)});
    ASSERT_TRUE(added) << added.error().message;
  }

  // The ids are pasted into the SQL, so callers pass quoted literals such as "'a','b'".
  std::int64_t suggested(std::string_view ids) {
    return count("SELECT COUNT(*) FROM statement_lines WHERE suggestion_source='rule' AND id IN (" +
                 std::string(ids) + ")");
  }

  std::int64_t apply(const WaitingLineFilter& filter) {
    const auto changed = apply_bank_rules(*ctx, filter);
    EXPECT_TRUE(changed) << changed.error().message;
    // A failed run gives -1, which no expected count can equal.
    return changed ? *changed : -1;
  }
};

TEST_F(RuleRunsTest, WordFilterNeedsEveryWordInDescriptionOrCounterparty) {
  add_line("a", "Paybill KPLC token");
  add_line("b", "paybill", "kplc ltd");
  add_line("c", "kplc only");
  add_line("d", "100%_off kplc paybill");
  // Without escaping, the word 100%_off would fit this text too, "%" taking the x and "_" the y,
  // and the second run below would count 2.
  add_line("e", "100xyoff kplc paybill");
  // Line b passes with one word in each column, while c fails for want of "paybill".
  EXPECT_EQ(apply(WaitingLinesWithWords{" kplc \t PAYBILL "}), 4);
  EXPECT_EQ(suggested("'a','b','d','e'"), 4);
  EXPECT_EQ(suggested("'c'"), 0);
  // Line d already carries the rule's suggestion; uncleared, it would not count as changed in the
  // next run.
  run("UPDATE statement_lines SET suggestion_source=NULL,suggested_account_id=NULL");
  // % and _ are plain characters in a word, not wildcards.
  EXPECT_EQ(apply(WaitingLinesWithWords{"100%_off"}), 1);
  EXPECT_EQ(suggested("'d'"), 1);
}

TEST_F(RuleRunsTest, NonAsciiWordsLimitNothing) {
  add_line("a", "café");
  add_line("b", "tea");
  // "tea" is taken as well, which shows that the filter was dropped and not matched.
  EXPECT_EQ(apply(WaitingLinesWithWords{"CAFÉ"}), 2);
}

TEST_F(RuleRunsTest, IdFilterAndWhatARunNeverTakes) {
  add_line("a", "x");
  add_line("b", "x");
  add_line("c", "x");
  run("UPDATE statement_lines SET status='ignored' WHERE id='c'");
  EXPECT_EQ(apply(WaitingLinesById{}), 0);
  // Only a counts: c is ignored and zz names no line.
  EXPECT_EQ(apply(WaitingLinesById{{"a", "c", "zz"}}), 1);
  EXPECT_EQ(suggested("'a'"), 1);
  run("UPDATE statement_lines SET suggestion_source='user' WHERE id='b'");
  // Nothing is left to change: a already has this suggestion, b is the user's and c is ignored.
  EXPECT_EQ(apply_bank_rules_all(*ctx).value_or(-1), 0);
}

TEST_F(RuleRunsTest, StatementLineLookUpChecksStoredValues) {
  add_line("a", "x", "Tuskys");
  const auto line = get_statement_line(*ctx, "a");
  ASSERT_TRUE(line) << line.error().message;
  EXPECT_EQ(line->counterparty, "Tuskys");
  EXPECT_EQ(line->amount, -100);
  EXPECT_EQ(line->status, StatementLineStatus::New);
  EXPECT_FALSE(line->suggestion_source);
  EXPECT_EQ(get_statement_line(*ctx, "b").error().message, kStatementLineNotFound);
  // The value is 2^53, stored by SQL directly so that the check on reading has to catch it.
  run("UPDATE statement_lines SET amount=9007199254740992 WHERE id='a'");
  EXPECT_EQ(get_statement_line(*ctx, "a").error().code, "INVALID_AMOUNT");
  // The amount is made readable again so that the date, a day February does not have, is the one
  // fault left.
  run("UPDATE statement_lines SET amount=1, date='2024-02-30' WHERE id='a'");
  EXPECT_EQ(get_statement_line(*ctx, "a").error().code, "INVALID_INPUT");
}

}  // namespace
}  // namespace tavoro::db
