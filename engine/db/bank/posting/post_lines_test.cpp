/*
 * These tests drive the postStatementLines command as a caller would, through JSON arguments, and
 * then read the resulting rows back with SQL. Each test adds statement lines with the fixture,
 * builds list items with item(), and posts them with post_lines(). The checks compare entry lines,
 * VAT rows, match rows, line status and events as joined text, so a change in order or sign shows
 * up. The refusal tests also check that valid lines standing in the same list stay unposted.
 */
#include "db/bank/posting/post_lines.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankLine;
using test_support::BankTest;

class PostLinesTest : public BankTest {
 public:
  // Builds one list item from a line id and an account code, which is looked up to the account's
  // id because the command takes ids. The vat member is left out when null, so the plain case
  // sends just two members.
  Json item(std::string_view line_id, std::string_view code, const Json& vat = nullptr) {
    Json posted = {{"lineId", line_id}, {"accountId", account(code)}};
    if (!vat.is_null()) posted["vat"] = vat;
    return posted;
  }

  // The list is wrapped once more because it is the command's first argument, not its argument
  // list.
  core::Result<Json> post_lines(const Json& list) {
    return call_with("postStatementLines", {list});
  }

  // The entry's lines as "code amount" in line order.
  std::string entry_lines(std::string_view line_id) {
    // The join goes through the statement line's entry_id, so a line that was not posted gives no
    // rows here.
    return rows_text(
        "SELECT a.code||' '||l.amount AS r FROM statement_lines s JOIN entry_lines l ON "
        "l.entry_id=s.entry_id JOIN accounts a ON a.id=l.account_id WHERE s.id='" +
        std::string(line_id) + "' ORDER BY l.line_no");
  }

  // Counts entries in the whole database, which lets a refusal test prove that nothing was booked
  // by any line of its list.
  std::int64_t entries() { return count("SELECT COUNT(*) FROM entries"); }
};

// The 1160 paid out includes 16% VAT: 1160 * 1600 / 11600 = 160, leaving 1000 net. The money
// account carries the full -1160, and 1000 + 160 on the other two lines bring the entry to zero.
TEST_F(PostLinesTest, MoneyOutWithVatPostsThreeLinesAnAnalysisRowAndAMatch) {
  add_line({.id = "l1", .account = "1020", .amount = -1'160, .description = "KPLC token"});
  const auto posted =
      post_lines(Json::array({item("l1", "6200", {{"class", "standard"}, {"rateBps", 1600}})}));
  ASSERT_TRUE(posted) << posted.error().message;
  EXPECT_EQ(*posted, 1);
  EXPECT_EQ(entry_lines("l1"), "1020 -1160; 6200 1000; 1300 160");
  EXPECT_EQ(rows_text("SELECT e.source||' '||e.memo||' '||e.source_ref||' '||l.memo AS r FROM "
                      "entries e JOIN entry_lines l ON l.entry_id=e.id AND l.line_no=3"),
            "import KPLC token fp-l1 VAT standard");
  EXPECT_EQ(rows_text("SELECT kind||' '||tax_class||' '||rate_bps||' '||net||' '||vat AS r "
                      "FROM entry_vat"),
            "purchase standard 1600 1000 160");
  EXPECT_EQ(status("l1"), "posted");
  EXPECT_EQ(rows_text("SELECT a.code||' '||s.suggestion_source AS r FROM statement_lines s "
                      "JOIN accounts a ON a.id=s.suggested_account_id"),
            "6200 user");
  // One confirmed group clears the whole line against the bank line of the entry.
  EXPECT_EQ(rows_text("SELECT COALESCE(m.statement_line_id,'')||' '||COALESCE(m.line_no,'')||' '||"
                      "m.amount AS r FROM match_items m JOIN match_groups g ON g.id=m.group_id "
                      "WHERE g.status='confirmed' ORDER BY m.rowid"),
            "l1  -1160;  1 -1160");
  EXPECT_EQ(bank_events(), "match; post");
  // The money history names the line its bank row is matched with.
  const auto history = call("moneyHistory", R"([{"limit":10},null])");
  ASSERT_TRUE(history) << history.error().message;
  EXPECT_EQ((*history)["rows"][0]["statementLineId"], "l1");
}

// Money in reverses the signs: 11600 arrives, and income and VAT are credited with -10000 and
// -1600. No rateBps is sent, yet the split comes out at 16%, so the rate may be left out of the
// item. The category source stays "rule" here, while the test above ends with "user".
TEST_F(PostLinesTest, MoneyInToIncomeIsASaleAndARuleSuggestionKeepsItsSource) {
  add_line({.id = "l1", .account = "1010", .amount = 11'600, .source = "rule"});
  ASSERT_TRUE(post_lines(Json::array({item("l1", "4000", {{"class", "standard"}})})));
  EXPECT_EQ(entry_lines("l1"), "1010 11600; 4000 -10000; 2100 -1600");
  EXPECT_EQ(rows_text("SELECT kind||' '||net||' '||vat AS r FROM entry_vat"), "sale 10000 1600");
  EXPECT_EQ(rows_text("SELECT suggestion_source AS r FROM statement_lines"), "rule");
}

TEST_F(PostLinesTest, ARulesVatReachesTheLineAndThePostedSaleCountsInTheVatAnalysis) {
  // As in a pack's chart, the return counts what reaches the sales account.
  exec("UPDATE accounts SET role='sales' WHERE code='4000'");
  // VAT inside 370000 at 16% is 370000 * 1600 / 11600 = 51034.48, booked as 51034, and the net
  // 318966 takes the remainder so that both add up to the receipt.
  add_line({.id = "sale", .account = "1010", .amount = 370'000, .description = "PETER OTIENO"});
  add_line({.id = "bare", .account = "1010", .amount = 50'000, .description = "JANE"});
  const Json rule = {{"priority", 50},
                     {"match", {{"descriptionIncludes", {"peter"}}}},
                     {"accountId", account("4000")},
                     {"taxClass", "standard"}};
  // The rule's text is lower case and the line's is upper case, so the suggestion below also shows
  // that matching ignores case.
  ASSERT_TRUE(call_with("addRule", {rule}));
  ASSERT_TRUE(call("applyRules"));
  const auto rules = call("listRules");
  ASSERT_TRUE(rules) << rules.error().message;
  EXPECT_EQ((*rules)[0]["taxClass"], "standard");
  EXPECT_EQ(rows_text("SELECT id||' '||COALESCE(suggested_tax_class,'-') AS r FROM "
                      "statement_lines ORDER BY id"),
            "bare -; sale standard");
  const auto waiting = call_with("listStatementLines", {Json("new")});
  ASSERT_TRUE(waiting) << waiting.error().message;
  for (const Json& line : *waiting) {
    // The line without a matching rule must carry an explicit null, not a missing suggestion
    // copied from its neighbour.
    EXPECT_EQ(line["suggestedTaxClass"], line["id"] == "sale" ? Json("standard") : Json(nullptr));
  }

  ASSERT_TRUE(post_lines(
      Json::array({item("sale", "4000", {{"class", "standard"}}), item("bare", "4000")})));
  EXPECT_EQ(rows_text("SELECT kind||' '||tax_class||' '||net||' '||vat AS r FROM entry_vat"),
            "sale standard 318966 51034");
  const Json february = {{"from", "2024-02-01"}, {"to", "2024-02-29"}};
  // The total is 50000 rather than 368966, because the sale posted with VAT is left out even
  // though it reached the same sales account.
  const auto without_vat = call_with("salesWithoutVat", {february});
  ASSERT_TRUE(without_vat) << without_vat.error().message;
  EXPECT_EQ(*without_vat, 50'000) << "only the line posted without VAT";
}

TEST_F(PostLinesTest, MissingAndSettledLinesArePassedOverAndNotCounted) {
  add_line({.id = "l1", .account = "1020", .amount = -500});
  add_line({.id = "l2", .account = "1020", .amount = -700, .status = "ignored"});
  add_line({.id = "l3", .account = "1020", .amount = -900});
  // Two of the four items can be posted: l2 is ignored and "gone" does not exist. Putting l3 last
  // shows that the list carries on after the lines it passes over.
  const auto posted = post_lines(Json::array(
      {item("l1", "6200"), item("l2", "6200"), item("gone", "6200"), item("l3", "6200")}));
  ASSERT_TRUE(posted) << posted.error().message;
  EXPECT_EQ(*posted, 2);
  EXPECT_EQ(status("l2"), "ignored");
  EXPECT_EQ(entry_lines("l3"), "1020 -900; 6200 900");
  // Posting a line again is not an error; it counts as zero and adds no second entry.
  EXPECT_EQ(*post_lines(Json::array({item("l1", "6200")})), 0);  // already posted
  EXPECT_EQ(*post_lines(Json::array()), 0);
}

TEST_F(PostLinesTest, ARefusalPostsNothingOfTheList) {
  const struct {
    std::string name;
    // A function rather than a ready list, because the items need account ids that are known once
    // the fixture is running.
    std::function<Json(PostLinesTest&)> list;
    std::string error;
  } cases[] = {
      {"one line twice, even to one category",
       [](PostLinesTest& t) {
         return Json::array({t.item("l1", "6200"), t.item("l1", "6200")});
       },
       "The same transaction was picked twice. Pick each one once"},
      {"its own money account",
       [](PostLinesTest& t) {
         // The valid l1 stands first, so the checks below would catch an implementation that
         // posted it before reaching the refused l2.
         return Json::array({t.item("l1", "6200"), t.item("l2", "1020")});
       },
       "Choose a category other than the account it came from"},
      {"receivables",
       [](PostLinesTest& t) {
         return Json::array({t.item("l1", "6200"), t.item("l2", "1100")});
       },
       "Use invoice matching for receivables. Record or match the invoice payment instead."},
      {"a VAT account as category",
       [](PostLinesTest& t) {
         return Json::array({t.item("l1", "6200"), t.item("l2", "1300", {{"class", "standard"}})});
       },
       "This is a VAT account. Choose the category the VAT is part of"},
      {"an unknown member",
       [](PostLinesTest& t) {
         Json bad = t.item("l1", "6200");
         bad["colour"] = "red";
         return Json::array({bad});
       },
       "Check the fields, kind and valid dates. Amounts must be whole minor units greater than "
       "zero where required."},
      // The entry's request guard refuses the list before the method's own limit.
      {"100,001 lines",
       [](PostLinesTest& t) {
         Json many = Json::array();
         const Json one = t.item("l1", "6200");
         // One more than 100,000, with the same line repeated; the size is refused before the
         // repeated line is noticed.
         for (int i = 0; i < 100'001; ++i) many.push_back(one);
         return many;
       },
       "This request contains too many items"},
  };
  add_line({.id = "l1", .account = "1020", .amount = -500});
  add_line({.id = "l2", .account = "1020", .amount = -700});
  // The cases share one database, which works because each must leave both lines waiting and the
  // tables empty for the next.
  for (const auto& c : cases) {
    const auto posted = post_lines(c.list(*this));
    ASSERT_FALSE(posted) << c.name;
    EXPECT_EQ(posted.error().message, c.error) << c.name;
    EXPECT_EQ(entries(), 0) << c.name;
    EXPECT_EQ(status("l1"), "new") << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM match_groups"), 0) << c.name;
  }
}

TEST_F(PostLinesTest, ALockedPeriodRefusesTheWholeList) {
  add_line({.id = "open", .account = "1020", .amount = -500, .date = "2024-03-05"});
  add_line({.id = "locked", .account = "1020", .amount = -700, .date = "2024-02-05"});
  // Locks the books through 2024-02-29, so the line of 2024-03-05 is open and the line of
  // 2024-02-05 is not.
  exec(
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at) VALUES('lock-1','','lock',"
      "'{\"date\":\"2024-02-29\"}','2024-03-01T09:30:00.000Z')");
  const auto posted = post_lines(Json::array({item("open", "6200"), item("locked", "6200")}));
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(entries(), 0);
  // The open line came first in the list and must still be waiting after the refusal of the
  // second.
  EXPECT_EQ(status("open"), "new");
}

TEST_F(PostLinesTest, AListAsArraysOfValuesReadsInKeyOrder) {
  add_line({.id = "l1", .account = "1020", .amount = -500});
  // The values stand for dims, line id, account and VAT, in the order of the fields of
  // PostStatementLine; the nulls hold the places of the two optional ones.
  const Json list = Json::array({Json::array({nullptr, "l1", account("6200"), nullptr})});
  const auto posted = post_lines(list);
  ASSERT_TRUE(posted) << posted.error().message;
  EXPECT_EQ(*posted, 1);
}

}  // namespace
}  // namespace tavoro::db
