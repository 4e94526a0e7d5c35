/*
 * Exercises grouping and linking through their JSON commands against a fixture's books, then reads
 * the results back with SQL. Small builders make the allocations, and group, group_error and link
 * wrap the commands so that a table of cases can compare one string for success or refusal. Tests
 * add statement lines and post entries first, since both commands refer to them by id. Several
 * tables run against the same books within a test, so their cases depend on refusals leaving no
 * trace or on fresh ids for each case.
 */
#include "db/bank/matching/match_groups.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankLine;
using test_support::BankTest;

// The amount is the part to take, which may be less than the line's own amount.
Json line_part(std::string_view line_id, std::int64_t amount) {
  return {{"statementLineId", line_id}, {"amount", amount}};
}

// Line numbers start at 1 in the order the lines were given to post.
Json book_part(std::string_view entry_id, std::int64_t line_no, std::int64_t amount) {
  return {{"entryId", entry_id}, {"lineNo", line_no}, {"amount", amount}};
}

class MatchGroupTest : public BankTest {
 protected:
  // Options that are not given are left out of the JSON instead of being sent as null.
  core::Result<Json> group(const Json& items, std::optional<std::string> adjustment = std::nullopt,
                           std::optional<std::string> note = std::nullopt) {
    Json input = {{"items", items}};
    if (adjustment) input["adjustmentAccountId"] = *adjustment;
    if (note) input["note"] = *note;
    return call_with("createMatchGroup", {input});
  }

  // Success is turned into the text "succeeded", so an unexpected success shows up in a failed
  // comparison as readable text.
  std::string group_error(const Json& items, std::optional<std::string> adjustment = std::nullopt,
                          std::optional<std::string> note = std::nullopt) {
    const auto made = group(items, std::move(adjustment), std::move(note));
    return made ? "succeeded" : made.error().message;
  }

  // Starts from the default settings so that only the tolerance changes. A failed ASSERT_TRUE here
  // leaves this helper, not the test that called it.
  void save_tolerance(std::int64_t tolerance) {
    Json settings = *call("defaultReconSettings");
    settings["transferMaxDifference"] = tolerance;
    ASSERT_TRUE(call_with("setReconSettings", {settings}));
  }
};

// Splits a line of 10,000 into 6,000 and 4,000 over two groups, then tries to take one unit too
// many.
TEST_F(MatchGroupTest, APartlyMatchedLineWaitsUntilItsLastPart) {
  add_line({.id = "l1", .account = "1020", .amount = 10'000});
  const std::string sale = post("2024-02-01", {{"1020", 6'000}, {"4000", -6'000}});
  const std::string rest = post("2024-02-02", {{"1020", 4'000}, {"4000", -4'000}});
  // Both sides are 6,000, so the group balances without an adjustment account although the line
  // has 4,000 left.
  ASSERT_TRUE(group(Json::array({line_part("l1", 6'000), book_part(sale, 1, 6'000)})));
  EXPECT_EQ(status("l1"), "new");
  const auto second = group(Json::array({line_part("l1", 4'000), book_part(rest, 1, 4'000)}));
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(second->is_string());
  EXPECT_EQ(status("l1"), "posted");
  // The new entry has its full 1 available, so the refusal can only come from the statement line,
  // where 10,000 + 1 exceeds 10,000.
  const std::string extra = post("2024-02-03", {{"1020", 1}, {"4000", -1}});
  EXPECT_EQ(group_error(Json::array({line_part("l1", 1), book_part(extra, 1, 1)})),
            "The allocation exceeds this item's remaining amount");
  // Two events for three attempts: the refused one left none.
  EXPECT_EQ(bank_events(), "match; match");
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups WHERE adjustment_entry_id IS NULL AND "
                  "status='confirmed' AND kind='entry' AND method='manual'"),
            2);
}

TEST_F(MatchGroupTest, ADifferenceIsPostedAsAnAdjustmentOnLinesOneThreeFive) {
  add_line({.id = "l1", .account = "1020", .amount = 10'050});
  const std::string sale = post("2024-01-30", {{"1020", 10'000}, {"4000", -10'000}});
  const auto made = group(Json::array({line_part("l1", 10'050), book_part(sale, 1, 10'000)}),
                          account("6950"), "  ");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(status("l1"), "posted");
  // The sale is dated 2024-01-30, yet the adjustment falls on 2024-02-01: the group takes the
  // latest date among its items. Its two lines, 50 and -50, balance.
  EXPECT_EQ(
      rows_text("SELECT e.date||' '||e.memo||' '||e.source||' '||a.code||' '||l.amount AS r "
                "FROM entries e JOIN entry_lines l ON l.entry_id=e.id JOIN accounts a ON "
                "a.id=l.account_id WHERE e.memo='Bank matching adjustment' ORDER BY l.line_no"),
      "2024-02-01 Bank matching adjustment manual 1020 50; "
      "2024-02-01 Bank matching adjustment manual 6950 -50");
  EXPECT_EQ(
      rows_text("SELECT CASE WHEN m.entry_id=g.adjustment_entry_id THEN 'adjustment' ELSE "
                "COALESCE(m.statement_line_id,m.entry_id) END||' '||COALESCE(m.line_no,'-')||' '||"
                "m.amount AS r FROM match_items m JOIN match_groups g ON g.id=m.group_id "
                "ORDER BY m.rowid"),
      "l1 - 10050; " + sale + " 1 10000; adjustment 1 50");
  // A note of spaces alone is no note.
  EXPECT_EQ(rows_text("SELECT COALESCE(explanation,'null')||' '||a.code AS r FROM match_groups g "
                      "JOIN accounts a ON a.id=g.adjustment_account_id"),
            "null 6950");
  // The adjustment comes first because its entry must exist before the group row can name it.
  EXPECT_EQ(bank_events(), "adjustment; match");
}

// The first case differs by 300 on one account and -200 on the other, which counts as 500 and
// meets the tolerance exactly. Had the signs cancelled, the total would be 100 and the case of 301
// and -200 would pass without a note too.
TEST_F(MatchGroupTest, TheToleranceIsInclusiveAndDifferencesAddUpAcrossAccounts) {
  save_tolerance(500);
  const struct {
    std::string name;
    std::int64_t bank_line;   // against a bank journal line of 10,000
    std::int64_t mpesa_line;  // against an M-Pesa journal line of 2,000
    std::optional<std::string> note;
    std::string error;
  } cases[] = {
      {"500 in all, no note", 10'300, 1'800, std::nullopt, "succeeded"},
      {"501 in all, no note", 10'301, 1'800, std::nullopt,
       "This match posts a difference above your tolerance. Add a note to post it"},
      {"501 in all, with a note", 10'301, 1'800, "Bank rounding", "succeeded"},
  };
  // Gives each case its own statement lines, so what an earlier case matched does not reduce the
  // amounts available to the next.
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = std::to_string(++n);
    add_line({.id = "b" + id, .account = "1020", .amount = c.bank_line});
    add_line({.id = "m" + id, .account = "1010", .amount = c.mpesa_line});
    const std::string entry =
        post("2024-02-01", {{"1020", 10'000}, {"1010", 2'000}, {"4000", -12'000}});
    EXPECT_EQ(group_error(
                  Json::array({line_part("b" + id, c.bank_line), line_part("m" + id, c.mpesa_line),
                               book_part(entry, 1, 10'000), book_part(entry, 2, 2'000)}),
                  account("6950"), c.note),
              c.error)
        << c.name;
  }
  // The newest adjustment event belongs to the third case, as the second was refused. JSON true is
  // read back by SQLite as 1.
  const auto override_event = query_scalar(
      db(),
      "SELECT json_extract(detail,'$.override')||' '||json_extract(detail,'$.amount')||' '||"
      "json_extract(detail,'$.threshold') FROM recon_events WHERE action='adjustment' "
      "ORDER BY seq DESC LIMIT 1");
  ASSERT_TRUE(override_event);
  // Override set, a total of 301 + 200, and the tolerance in force when the group was made.
  EXPECT_EQ(std::get<std::string>(*override_event), "1 501 500");
}

// Saves no settings, so the limit tested is the one that applies when nothing has been configured.
TEST_F(MatchGroupTest, TheDefaultToleranceLetsFiftyThousandPassWithoutANote) {
  const struct {
    std::int64_t difference;
    std::string error;
  } cases[] = {
      {50'000, "succeeded"},
      {50'001, "This match posts a difference above your tolerance. Add a note to post it"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "l" + std::to_string(++n);
    // The line exceeds the journal line of 100,000 by exactly the difference under test.
    add_line({.id = id, .account = "1020", .amount = 100'000 + c.difference});
    const std::string entry = post("2024-02-01", {{"1020", 100'000}, {"4000", -100'000}});
    EXPECT_EQ(group_error(Json::array({line_part(id, 100'000 + c.difference),
                                       book_part(entry, 1, 100'000)}),
                          account("6950")),
              c.error)
        << c.difference;
  }
}

// Each case breaks one rule and names the message that should win. The cases share the same lines
// and entries, which works because a refused group takes nothing from them.
TEST_F(MatchGroupTest, RefusalsWriteNothing) {
  add_line({.id = "in", .account = "1020", .amount = 500});
  add_line({.id = "ignored", .account = "1020", .amount = 700, .status = "ignored"});
  add_line({.id = "mpesa", .account = "1010", .amount = 900});
  const std::string sale = post("2024-02-01", {{"1020", 500}, {"4000", -500}});
  const std::string mpesa = post("2024-02-01", {{"1010", 500}, {"4000", -500}});
  const std::string bank = account("1020");
  const std::string sales = account("4000");
  // Some cases also fix the order of the checks. Taking 501 from a line of 500 names the bank
  // account for the adjustment, yet the amount is refused first. Two statement lines without a
  // journal line pass the count of allocations and fail later, for lack of a book side. The
  // unknown member is refused while the input is read, before any rule about matching applies.
  const struct {
    std::string name;
    Json items;
    std::optional<std::string> adjustment;
    std::string error;
  } cases[] = {
      {"no allocations", Json::array(), std::nullopt, "Choose statement and book allocations"},
      {"one allocation alone", Json::array({line_part("in", 500)}), std::nullopt,
       "Choose statement and book allocations"},
      {"statement side only", Json::array({line_part("in", 200), line_part("mpesa", 100)}),
       std::nullopt, "Choose statement and book allocations"},
      {"book side only, no adjustment",
       Json::array({book_part(sale, 1, 500), book_part(mpesa, 1, 500)}), std::nullopt,
       "Choose statement and book allocations"},
      {"zero", Json::array({line_part("in", 0), book_part(sale, 1, 500)}), std::nullopt,
       "Allocate a non-zero amount"},
      {"against the item's sign", Json::array({line_part("in", -500), book_part(sale, 1, 500)}),
       std::nullopt, "The allocation exceeds this item's remaining amount"},
      {"more than the item", Json::array({line_part("in", 501), book_part(sale, 1, 500)}), bank,
       "The allocation exceeds this item's remaining amount"},
      {"no entry", Json::array({line_part("in", 500), {{"lineNo", 1}, {"amount", 500}}}),
       std::nullopt, "Choose a journal line"},
      {"no line number", Json::array({line_part("in", 500), {{"entryId", sale}, {"amount", 500}}}),
       std::nullopt, "Choose a journal line number"},
      {"no such journal line", Json::array({line_part("in", 500), book_part(sale, 9, 500)}),
       std::nullopt, "Journal line not found"},
      {"both sides",
       Json::array(
           {{{"statementLineId", "in"}, {"lineNo", 1}, {"amount", 500}}, book_part(sale, 1, 500)}),
       std::nullopt, "Choose one allocation side"},
      {"ignored line", Json::array({line_part("ignored", 700), book_part(sale, 1, 500)}),
       std::nullopt, "Restore the ignored line before matching"},
      {"unknown line", Json::array({line_part("nope", 700), book_part(sale, 1, 500)}), std::nullopt,
       "Statement line not found"},
      {"an item twice",
       Json::array({line_part("in", 200), line_part("in", 300), book_part(sale, 1, 500)}),
       std::nullopt, "Allocate each item once per group"},
      {"book line on another account",
       Json::array({line_part("in", 500), book_part(mpesa, 1, 500)}), std::nullopt,
       "Match journal lines on the same money account as the statement lines"},
      {"book-only on a sales account", Json::array({book_part(sale, 2, -500)}), account("6950"),
       "Choose journal lines on a cash, bank or mobile money account"},
      {"a difference without an adjustment account",
       Json::array({line_part("in", 400), book_part(sale, 1, 500)}), std::nullopt,
       "Choose an adjustment account for the difference"},
      {"adjusting to a cleared account",
       Json::array({line_part("in", 400), book_part(sale, 1, 500)}), bank,
       "Choose an adjustment account different from the cleared accounts"},
      {"adjusting to an unknown account",
       Json::array({line_part("in", 400), book_part(sale, 1, 500)}), "nope", "Account not found"},
      {"an unknown member", Json::array({{{"statementLineId", "in"}, {"amount", 500}, {"x", 1}}}),
       sales,
       "Check the fields, kind and valid dates. Amounts must be whole minor units greater than "
       "zero where required."},
  };
  // Taken after the setup, because the entries posted above are already counted.
  const std::int64_t entries = count("SELECT COUNT(*) FROM entries");
  for (const auto& c : cases) {
    EXPECT_EQ(group_error(c.items, c.adjustment), c.error) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups"), 0) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), entries) << c.name;
    // Actions that begin with "journal." are left out of the count, so it covers the matching
    // events alone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action NOT LIKE 'journal.%'"), 0)
        << c.name;
  }
}

// When one side is empty the other side's whole total is the difference, and its sign shows which
// side was missing.
TEST_F(MatchGroupTest, BookOnlyAndStatementOnlyGroupsPostTheWholeAmount) {
  add_line({.id = "fee", .account = "1020", .amount = -35});
  // One allocation is enough here because an adjustment account is given. The difference is -35 -
  // 0, so the books receive -35 on the bank account and 35 on the adjustment account.
  ASSERT_TRUE(group(Json::array({line_part("fee", -35)}), account("6950")));
  EXPECT_EQ(status("fee"), "posted");
  const std::string sale = post("2024-02-01", {{"1020", 500}, {"4000", -500}});
  // The difference is 0 - 500, so the adjustment takes the 500 back out of the bank account.
  ASSERT_TRUE(group(Json::array({book_part(sale, 1, 500)}), account("6950")));
  EXPECT_EQ(rows_text("SELECT a.code||' '||l.amount AS r FROM entries e JOIN entry_lines l ON "
                      "l.entry_id=e.id JOIN accounts a ON a.id=l.account_id WHERE "
                      "e.memo='Bank matching adjustment' ORDER BY e.seq,l.line_no"),
            "1020 -35; 6950 35; 1020 -500; 6950 500");
  // A balanced group ignores the adjustment account.
  add_line({.id = "in", .account = "1020", .amount = 800});
  const std::string other = post("2024-02-01", {{"1020", 800}, {"4000", -800}});
  ASSERT_TRUE(group(Json::array({line_part("in", 800), book_part(other, 1, 800)}), "nope"));
  // Only the balanced group has both columns null: the account named in its request is not stored,
  // as no entry was posted to it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups WHERE adjustment_entry_id IS NULL AND "
                  "adjustment_account_id IS NULL"),
            1);
}

// Matching in a locked period changes no balance unless it posts a difference.
TEST_F(MatchGroupTest, OnlyADifferenceMeetsTheLock) {
  // The two lines differ in one respect: the first equals its journal line of 500, the second is
  // 10 more.
  add_line({.id = "even", .account = "1020", .amount = 500});
  add_line({.id = "odd", .account = "1020", .amount = 510});
  const std::string sale = post("2024-02-01", {{"1020", 500}, {"4000", -500}});
  const std::string other = post("2024-02-01", {{"1020", 500}, {"4000", -500}});
  // The lock is written straight into the table and reaches 2024-02-29, past the 2024-02-01
  // entries used here.
  exec(
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at) VALUES('lock-1','','lock',"
      "'{\"date\":\"2024-02-29\"}','2024-03-01T09:30:00.000Z')");
  // 510 against 500 would post 10 into the locked period. An adjustment account is supplied, so
  // the lock is the only thing left to refuse it.
  const auto refused =
      group(Json::array({line_part("odd", 510), book_part(other, 1, 500)}), account("6950"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  EXPECT_TRUE(group(Json::array({line_part("even", 500), book_part(sale, 1, 500)})));
  EXPECT_EQ(status("even"), "posted");
  // The refusal also left the line's status alone, so it can be matched once the period is open.
  EXPECT_EQ(status("odd"), "new");
}

// The statements go directly to the database, which shows that stored allocations are protected
// there and not merely by the commands.
TEST_F(MatchGroupTest, AllocationsAreKept) {
  add_line({.id = "in", .account = "1020", .amount = 500});
  const std::string sale = post("2024-02-01", {{"1020", 500}, {"4000", -500}});
  ASSERT_TRUE(group(Json::array({line_part("in", 500), book_part(sale, 1, 500)})));
  EXPECT_EQ(sql_execute(db(), "UPDATE match_items SET amount=1").error().code, "RECORD_KEPT");
  EXPECT_EQ(sql_execute(db(), "DELETE FROM match_items").error().code, "RECORD_KEPT");
}

// Adds a wrapper for linking and keeps the grouping helpers of its base.
class LinkLineTest : public MatchGroupTest {
 protected:
  std::string link(std::string_view line_id, std::string_view entry_id) {
    return error_with("linkStatementLine", {Json{{"lineId", line_id}, {"entryId", entry_id}}});
  }
};

// The entry has its bank line second, so the allocation must find line number 2 by account instead
// of assuming the first line.
TEST_F(LinkLineTest, LinksALineToTheEntryThatRecordsIt) {
  // The line is created with a suggestion source so that its removal by the link can be observed.
  add_line({.id = "in", .account = "1020", .amount = 10'000, .source = "rule"});
  const std::string sale = post("2024-02-01", {{"4000", -10'000}, {"1020", 10'000}});
  EXPECT_EQ(link("in", sale), "succeeded");
  EXPECT_EQ(rows_text("SELECT status||' '||entry_id||' '||COALESCE(suggested_account_id,'-')||' '||"
                      "COALESCE(suggestion_source,'-') AS r FROM statement_lines"),
            "posted " + sale + " - -");
  // The statement allocation is stored first, without a line number, followed by the journal line.
  EXPECT_EQ(
      rows_text("SELECT COALESCE(line_no,'-')||' '||amount AS r FROM match_items ORDER BY rowid"),
      "- 10000; 2 10000");
  // The group writes its own event before the link adds one, so a single link leaves two.
  EXPECT_EQ(bank_events(), "match; link");
  // The status is examined before the entry, so the second attempt reports the line and not the
  // entry's used-up amount.
  EXPECT_EQ(link("in", sale), "This line has already been dealt with");
}

// The opening and the reversed entries both move exactly 9,000, like the line, so the amount
// cannot be what refuses them.
TEST_F(LinkLineTest, RefusesEntriesThatDoNotRecordTheLine) {
  add_line({.id = "in", .account = "1020", .amount = 9'000});
  add_line({.id = "other", .account = "1020", .amount = 10'000});
  const std::string sale = post("2024-02-01", {{"1020", 10'000}, {"4000", -10'000}});
  const std::string opening = post("2023-12-31", {{"1020", 9'000}, {"4000", -9'000}}, "opening");
  const std::string reversed = post("2024-02-01", {{"1020", 9'000}, {"4000", -9'000}});
  ASSERT_TRUE(call_with("reverseEntry", {reversed, nullptr}));
  const std::string matched = post("2024-02-01", {{"1020", 10'000}, {"4000", -10'000}});
  // Uses up the bank line of this entry, which the case "again" below depends on.
  EXPECT_EQ(link("other", matched), "succeeded");
  // This line has the right account, amount and status and so passes the checks made for linking.
  // It fails when the group is made, as 10,000 already taken plus 10,000 exceeds the entry line's
  // 10,000.
  add_line({.id = "again", .account = "1020", .amount = 10'000});
  const struct {
    std::string line;
    std::string entry;
    std::string error;
  } cases[] = {
      {"in", sale, "That entry does not move the same amount in this account"},
      {"in", opening, "Opening balances are not transactions; post the line instead"},
      {"in", reversed, "That entry has been reversed"},
      {"again", matched, "The allocation exceeds this item's remaining amount"},
      {"nope", sale, "Statement line not found"},
      {"in", "nope", "Entry not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link(c.line, c.entry), c.error) << c.line << " " << c.entry;
  }
  // Both lines can still be matched, including the one whose refusal came from the nested group.
  EXPECT_EQ(status("in"), "new");
  EXPECT_EQ(status("again"), "new");
}

}  // namespace
}  // namespace tavoro::db
