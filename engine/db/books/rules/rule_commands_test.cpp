/*
 * Runs the rule commands by name through the dispatcher against a small book and then reads the
 * database to see what they left behind. Most tests insert statement lines directly, add or learn
 * rules through the commands, and compare each line's suggestion as a short "code/source" text.
 * Account ids are looked up by code, so the company must be set up before a line or rule is added.
 * The last test needs no book: it calls the readers of a rule's match and target directly.
 */
#include "db/books/rules/rule_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/rules/category_rule.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::DispatchTest;

// A small chart with the roles the rules look at, set up the way onboarding
// sets up a book.
constexpr std::string_view kSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1010", "name": "M-PESA", "type": "asset", "role": "mobileMoney"},
    {"code": "1020", "name": "Bank account", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "2300", "name": "KRA taxes payable", "type": "liability"},
    {"code": "2310", "name": "PAYE payable", "type": "liability", "role": "payePayable"},
    {"code": "6200", "name": "Electricity", "type": "expense"},
    {"code": "6230", "name": "Airtime", "type": "expense"},
    {"code": "6900", "name": "Charges", "type": "expense"}
  ],
  "rules": []
}])";

// One statement line as a test describes it. The defaults give a new line with money going out and
// no suggestion, so a test names just the fields it is about.
struct RuleLine {
  std::string id;
  std::string description;
  // Negative is money out, which lets a rule with direction "out" match unless a test sets another
  // amount.
  std::int64_t amount = -100;
  std::optional<std::string> counterparty = std::nullopt;
  std::string status = "new";
  // An account code, not an id; add_line turns it into the id that the table stores.
  std::optional<std::string> suggested_code = std::nullopt;
  std::optional<std::string> source = std::nullopt;
};

class RuleCommandsTest : public DispatchTest {
 protected:
  // The base fixture comes first because setupCompany is itself sent through the dispatcher.
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(call("setupCompany", kSetup));
  }

  // Returns a value, so it cannot use ASSERT macros. An unknown code records a failure and yields
  // an empty id, and the test runs on.
  std::string account(std::string_view code) {
    const auto id = query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    EXPECT_TRUE(id && std::holds_alternative<std::string>(*id)) << code;
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  void add_line(const RuleLine& line) {
    // No code becomes SQL NULL, not an empty text, so the line truly has no suggested account.
    const SqlValue suggested =
        line.suggested_code ? SqlValue(account(*line.suggested_code)) : SqlValue();
    // All lines share the statement st-1. The first call inserts it and later calls leave it as it
    // is, thanks to OR IGNORE.
    const auto statement = sql_execute(
        db(),
        "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
        "period_start,period_end,currency,imported_at) VALUES('st-1',?,'s.csv','h','2024-02-01',"
        "'2024-02-01','KES','t')",
        {account("1020")});
    ASSERT_TRUE(statement) << statement.error().message;
    // The line's id serves as its fingerprint too, so two lines with the same description and
    // amount still have different fingerprints.
    const auto added = sql_execute(
        db(),
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,counterparty,status,suggested_account_id,suggestion_source,imported_at)"
        " VALUES(?,'st-1',?,'bank',?,'2024-02-01',?,?,?,?,?,?,'2024-02-02T00:00:00Z')",
        {line.id, line.id, account("1020"), line.description, line.amount,
         sql_optional_text(line.counterparty), line.status, suggested,
         sql_optional_text(line.source)});
    ASSERT_TRUE(added) << added.error().message;
  }

  // The line's suggestion as "code/source", or "-" when it has none.
  std::string suggestion(std::string_view id) {
    // The left join keeps a line that has no suggested account, so it reads as "-" and can be told
    // from a line that does not exist, which reads as "missing".
    const auto row = query_first_row(
        db(),
        "SELECT a.code,l.suggestion_source FROM statement_lines l LEFT JOIN accounts a ON "
        "a.id=l.suggested_account_id WHERE l.id=?",
        {std::string(id)});
    if (!row || !*row) return "missing";
    const auto code = row_text(**row, "code");
    const auto source = row_text(**row, "suggestion_source");
    if (!code || !source || !*code) return "-";
    // An account without a source shows as "6200/?", so a half-written suggestion does not pass
    // for an empty one.
    return **code + "/" + source->value_or("?");
  }

  // Joins the JSON as plain text: match must be valid JSON already, and label must hold no
  // character that needs escaping. An empty label leaves the member out, which is how the tests
  // get a rule without one.
  void add_rule(std::string_view code, int priority, std::string_view match,
                std::string_view label = "") {
    std::string args = R"([{"priority":)" + std::to_string(priority) + R"(,"match":)" +
                       std::string(match) + R"(,"accountId":")" + account(code) + "\"";
    if (!label.empty()) args += R"(,"label":")" + std::string(label) + "\"";
    const auto added = call("addRule", args + "}]");
    ASSERT_TRUE(added) << added.error().message;
  }

  std::int64_t apply() {
    const auto applied = call("applyRules");
    EXPECT_TRUE(applied && applied->is_number_integer());
    // -1 cannot be a count of changed lines, so a failed run does not look like a run that changed
    // nothing.
    return applied && applied->is_number_integer() ? applied->get<std::int64_t>() : -1;
  }

  // Success gives a fixed word, so a call that should have been refused shows up as a mismatch in
  // the comparison.
  std::string error_of(std::string_view method, std::string_view args) {
    const auto reply = call(method, args);
    return reply ? "succeeded" : reply.error().message;
  }
};

TEST_F(RuleCommandsTest, AddedRuleCategorisesOnTheNextRunOnly) {
  add_line({.id = "l1", .description = "kplc prepaid token"});
  // Contains the phrase as well, but its 500 is money in and the rule is for money out.
  add_line({.id = "l2", .description = "kplc refund", .amount = 500});
  // The unknown member "colour" sits inside match, where it is ignored; the same member beside
  // match would refuse the rule.
  add_rule("6200", 20, R"({"descriptionIncludes":["kplc"],"direction":"out","colour":"red"})");
  EXPECT_EQ(suggestion("l1"), "-");  // adding does not run the rules
  EXPECT_EQ(apply(), 1);
  EXPECT_EQ(suggestion("l1"), "6200/rule");
  EXPECT_EQ(suggestion("l2"), "-");
  EXPECT_EQ(apply(), 0);  // nothing left to change
  EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action='rule.save'"), 1);
}

// Covers both sides of the folding: a description in capitals against a phrase in lower case, then
// a phrase in capitals against a description in mixed case.
TEST_F(RuleCommandsTest, PhrasesMatchWhateverTheLetterCase) {
  add_line({.id = "l1", .description = "KPLC PREPAID TOKEN"});
  add_line({.id = "l2", .description = "Nairobi Water Co", .amount = -700});
  add_rule("6200", 20, R"({"descriptionIncludes":["kplc"]})");
  add_rule("6230", 20, R"({"descriptionIncludes":["WATER"]})");
  EXPECT_EQ(apply(), 2);
  EXPECT_EQ(suggestion("l1"), "6200/rule");
  EXPECT_EQ(suggestion("l2"), "6230/rule");
}

TEST_F(RuleCommandsTest, PriorityThenNewestDecides) {
  add_line({.id = "l1", .description = "safaricom airtime"});
  add_rule("6900", 50, R"({"descriptionIncludes":["airtime"]})");
  // Both rules match the line at priority 50, so the one added later wins. Phrases that differ
  // make clear that the order decides, not the wording.
  add_rule("6230", 50, R"({"descriptionIncludes":["safaricom"]})");
  apply();
  EXPECT_EQ(suggestion("l1"), "6230/rule");
  // Now the priority decides: 60 goes before both rules at 50. The line moves from 6230 to 6200, a
  // replaced suggestion, and counts as one change.
  add_rule("6200", 60, R"({"descriptionIncludes":["airtime"]})");
  EXPECT_EQ(apply(), 1);
  EXPECT_EQ(suggestion("l1"), "6200/rule");
}

// Each line stands for one state a run may meet, and its id names that state. The rule matches
// "kplc"; the "water" lines match nothing.
TEST_F(RuleCommandsTest, RunsTouchOnlyRuleSuggestionsAndReplaceTheAssistants) {
  add_rule("6200", 20, R"({"descriptionIncludes":["kplc"]})");
  // Already has the account, source and empty tax class the rule would write, so it is neither
  // rewritten nor counted.
  add_line({.id = "same", .description = "kplc", .suggested_code = "6200", .source = "rule"});
  add_line({.id = "ai-same", .description = "kplc", .suggested_code = "6200", .source = "ai"});
  // The suggest step has no test for a user's choice and would overwrite it. What protects this
  // line, and the posted one below, is that they are not selected for the run at all.
  add_line({.id = "user", .description = "kplc", .suggested_code = "6900", .source = "user"});
  add_line({.id = "stale", .description = "water", .suggested_code = "6200", .source = "rule"});
  // Nothing matches, and clearing is limited to suggestions made by a rule, so the assistant's
  // stays.
  add_line({.id = "ai-kept", .description = "water", .suggested_code = "6900", .source = "ai"});
  add_line({.id = "posted", .description = "kplc", .status = "posted"});
  EXPECT_EQ(apply(), 2);  // ai-same rewritten, stale cleared
  EXPECT_EQ(suggestion("same"), "6200/rule");
  EXPECT_EQ(suggestion("ai-same"), "6200/rule");
  EXPECT_EQ(suggestion("user"), "6900/user");
  EXPECT_EQ(suggestion("stale"), "-");
  EXPECT_EQ(suggestion("ai-kept"), "6900/ai");
  EXPECT_EQ(suggestion("posted"), "-");
}

TEST_F(RuleCommandsTest, AddRuleRefusals) {
  // Archived after setup, so the account exists and the refusal is for its state, not for an
  // unknown id.
  exec("UPDATE accounts SET archived=1 WHERE code='6230'");
  const std::string many = [] {
    Json includes = Json::array();
    // The bound is inclusive: w0 to w100 makes 101 phrases, too many for one rule.
    for (int i = 0; i <= 100; ++i) includes.push_back("w" + std::to_string(i));
    return includes.dump();
  }();
  // Each case has one thing wrong, so the message shows which check refused it. "(a+)+" is
  // well-formed but repeats a repetition, while "(unclosed" is not a valid expression; both get
  // the same message. The priority 4294967296 is 2 to the power of 32, just past what 32 bits
  // hold.
  const struct {
    std::string args;
    std::string_view message;
  } cases[] = {
      {R"([{"priority":1,"match":{},"accountId":"nope"}])", kAccountNotFound},
      {R"([{"priority":1,"match":{},"accountId":")" + account("6230") + R"("}])", kAccountArchived},
      {R"([{"priority":1,"match":{"descriptionRegex":"(a+)+"},"accountId":")" + account("6200") +
           R"("}])",
       "Invalid pattern"},
      {R"([{"priority":1,"match":{"descriptionRegex":"(unclosed"},"accountId":")" +
           account("6200") + R"("}])",
       "Invalid pattern"},
      {R"([{"priority":1,"match":{"descriptionIncludes":)" + many + R"(},"accountId":")" +
           account("6200") + R"("}])",
       core::kInputTooLarge},
      {R"([{"priority":1,"match":{},"accountId":")" + account("6200") + R"(","extra":1}])",
       core::kCheckFields},
      {R"([{"priority":4294967296,"match":{},"accountId":")" + account("6200") + R"("}])",
       core::kCheckFields},
      {R"([{"priority":1,"match":{},"accountId":")" + account("6200") + R"(","label":")" +
           std::string(4097, 'x') + R"("}])",
       core::kTextTooLong},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of("addRule", c.args), c.message) << c.args;
  // Counted once after all cases: no refusal left a rule or an event behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action='rule.save'"), 0);
}

// The rules are added in the order 50, 100, 50. They come back with 100 first, then the newer 50
// (6230), then the older one (6900), which is the order in which a run tries them.
TEST_F(RuleCommandsTest, ListRulesInTrialOrder) {
  add_rule("6900", 50, R"({"direction":"out","descriptionIncludes":["fee"]})", "Fees");
  add_rule("6200", 100, R"({"descriptionIncludes":["kplc"]})");
  add_rule("6230", 50, R"({"descriptionIncludes":["airtime"]})");
  const auto listed = call("listRules");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0]["priority"], 100);
  EXPECT_EQ((*listed)[1]["target"], Json({{"accountId", account("6230")}}));
  // Compares the text, so the order of members matters too: descriptionIncludes precedes direction
  // although the rule was sent the other way round. The literal id relies on ids being handed out
  // predictably in these tests.
  EXPECT_EQ((*listed)[2].dump(),
            R"({"id":"id-0012","priority":50,"match":{"descriptionIncludes":["fee"],)"
            R"("direction":"out"},"target":{"accountId":")" +
                account("6900") + R"("},"label":"Fees"})");
  // A rule without a label leaves the member out; it does not send null.
  EXPECT_FALSE((*listed)[1].contains("label"));
}

TEST_F(RuleCommandsTest, UnreadableStoredRuleFailsTheList) {
  // Inserted straight into the table, as addRule would not store the cut-off JSON "[1". The select
  // just borrows an existing account id.
  exec(
      "INSERT INTO rules(id,priority,match_json,account_id) SELECT 'bad',1,'[1',id FROM accounts "
      "LIMIT 1");
  EXPECT_EQ(call("listRules").error().code, "STORAGE_ERROR");
  EXPECT_EQ(call("applyRules").error().code, "STORAGE_ERROR");
}

TEST_F(RuleCommandsTest, DeleteRuleClearsItsSuggestions) {
  add_line({.id = "l1", .description = "kplc"});
  // Both rules match the line. The one at 20 wins and is listed first, so deleting entry 0 removes
  // the rule behind the present suggestion and leaves the one at 10 to take over.
  add_rule("6200", 20, R"({"descriptionIncludes":["kplc"]})");
  add_rule("6900", 10, R"({"descriptionIncludes":["kplc"]})");
  apply();
  const auto first = call("listRules");
  ASSERT_TRUE(first);
  const std::string id = (*first)[0]["id"].get<std::string>();
  ASSERT_TRUE(call("deleteRule", R"([")" + id + R"("])"));
  EXPECT_EQ(suggestion("l1"), "6900/rule");  // the next rule takes over in the same write
  EXPECT_TRUE(call("deleteRule", R"(["no-such-rule"])"));
  // Two deletions are recorded although one found no rule: an unknown id is logged like any other.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='rule.delete'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action='rule.delete'"), 2);
  EXPECT_EQ(error_of("deleteRule", "[5]"), core::kCheckFields);
}

// The outer array is the argument list and the inner one is argument 0. Of the five rules one can
// be restored: user.x has the id form of a learnt rule, 6300 is not in the chart, "nope" is no
// account id, and the last repeats the id ke.kplc.
constexpr std::string_view kPackRules = R"([[
  {"id": "ke.kplc", "priority": 20, "match": {"descriptionIncludes": ["kplc"]},
   "target": {"accountCode": "6200"}, "note": "ignored"},
  {"id": "user.x", "priority": 100, "match": {}, "target": {"accountCode": "6200"}},
  {"id": "ke.fuel", "priority": 10, "match": {}, "target": {"accountCode": "6300"}},
  {"id": "ke.fees", "priority": 50, "match": {"descriptionIncludes": ["fee"]},
   "target": {"accountId": "nope"}},
  {"id": "ke.kplc", "priority": 5, "match": {}, "target": {"accountCode": "6900"}}
]])";

TEST_F(RuleCommandsTest, RestoreRulesSkipsLearntPresentAndUnknownTargets) {
  // Added before the restore, with no applyRules call afterwards, so the suggestion checked below
  // shows that restoring runs the rules itself.
  add_line({.id = "l1", .description = "kplc"});
  const auto restored = call("restoreRules", kPackRules);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(*restored, 1);
  EXPECT_EQ(suggestion("l1"), "6200/rule");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='rule.restore' AND "
                  "detail LIKE '%\"ruleIds\":[\"ke.kplc\"]%'"),
            1);
  // The second time ke.kplc is already stored, so nothing is restored and no further audit entry
  // is written.
  EXPECT_EQ(*call("restoreRules", kPackRules), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='rule.restore'"), 1);
}

TEST_F(RuleCommandsTest, RestoreRulesRefusals) {
  Json many = Json::array();
  // Counting from 0 to 10,000 inclusive makes 10,001 rules, one more than allowed. Each is valid
  // by itself, so the count is what refuses them.
  for (int i = 0; i <= 10'000; ++i) {
    many.push_back({{"id", "r" + std::to_string(i)},
                    {"priority", 1},
                    {"match", Json::object()},
                    {"target", {{"accountCode", "6200"}}}});
  }
  // Wrapped in one more array because the list is a single argument.
  EXPECT_EQ(error_of("restoreRules", Json::array({many}).dump()), "Too many rules");
  // The empty target names neither an id nor a code; the next case passes an object where a list
  // is needed.
  EXPECT_EQ(error_of("restoreRules", R"([[{"id":"a","priority":1,"match":{},"target":{}}]])"),
            core::kCheckFields);
  EXPECT_EQ(error_of("restoreRules", R"([{"id":"a"}])"), core::kCheckFields);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), 0);
}

TEST_F(RuleCommandsTest, LearnRuleFromCounterpartyAndUpdateOnRepeat) {
  add_line({.id = "l1", .description = "pay bill 888880", .counterparty = "Kenya Power LTD"});
  add_line({.id = "l2", .description = "pay bill 888880", .counterparty = "Kenya Power LTD"});
  // Same counterparty but money in, to show that the learnt rule keeps the direction of the line
  // it came from.
  add_line(
      {.id = "l3", .description = "pay bill", .amount = 100, .counterparty = "Kenya Power LTD"});
  // Sends no scope, so the default applies and the phrase comes from the counterparty, not from
  // "pay bill".
  const auto learnt =
      call("learnRule", R"([{"lineId":"l1","accountId":")" + account("6200") + R"("}])");
  ASSERT_TRUE(learnt) << learnt.error().message;
  EXPECT_EQ((*learnt)["updated"], false);
  const std::string rule_id = (*learnt)["ruleId"].get<std::string>();
  EXPECT_TRUE(rule_id.starts_with("user."));
  // The line that taught the rule records the user's choice. Its source is "user", so later runs
  // leave it alone.
  EXPECT_EQ(suggestion("l1"), "6200/user");
  EXPECT_EQ(suggestion("l2"), "6200/rule");  // a similar line gets the new rule
  EXPECT_EQ(suggestion("l3"), "-");          // money in: the rule is for money out
  const auto listed = call("listRules");
  ASSERT_TRUE(listed);
  // The phrase is stored with its capitals; the match with "Kenya Power LTD" still works because
  // letter case is ignored when matching.
  EXPECT_EQ((*listed)[0]["match"].dump(),
            R"({"descriptionIncludes":["Kenya Power LTD"],"direction":"out"})");
  EXPECT_EQ((*listed)[0]["priority"], 100);
  EXPECT_EQ((*listed)[0]["label"], "\"Kenya Power LTD\" \u2192 Electricity");

  // l2 gives the same phrase and direction as l1, so the existing rule gets the new account: same
  // id, updated true, still one rule in the table.
  const auto again = call("learnRule", R"([{"lineId":"l2","accountId":")" + account("6900") +
                                           R"(","scope":"counterparty"}])");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, Json({{"ruleId", rule_id}, {"updated", true}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), 1);
  EXPECT_EQ(suggestion("l2"), "6900/user");
  EXPECT_EQ(suggestion("l1"), "6200/user");  // the user's own choice stays
  // The update is recorded as well as the first learning.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='rule.learn'"), 2);
}

TEST_F(RuleCommandsTest, LearnRuleFromDescription) {
  // The amount 0 is learnt as money out. "payment", "to" and the number 12 drop out, leaving two
  // words although three are allowed.
  add_line({.id = "l1", .description = "payment to Tuskys Supermarket 12", .amount = 0});
  // Has no counterparty, so the default scope falls back to its description.
  add_line({.id = "posted", .description = "Safaricom airtime", .status = "posted"});
  const auto learnt = call("learnRule", R"([{"lineId":"l1","accountId":")" + account("6230") +
                                            R"(","scope":"description"}])");
  ASSERT_TRUE(learnt) << learnt.error().message;
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules WHERE match_json="
                  "'{\"descriptionIncludes\":[\"Tuskys Supermarket\"],\"direction\":\"out\"}'"),
            1);
  // A posted line still teaches a rule, but keeps its own state.
  ASSERT_TRUE(
      call("learnRule", R"([{"lineId":"posted","accountId":")" + account("6230") + R"("}])"));
  EXPECT_EQ(suggestion("posted"), "-");
}

TEST_F(RuleCommandsTest, LearnRuleRefusals) {
  // The counterparty is blank and the description holds just numbers, so neither source gives a
  // phrase.
  add_line({.id = "l1", .description = "0722000111 #4411", .counterparty = "  "});
  add_line({.id = "l2", .description = "kplc"});
  const auto learn = [&](std::string_view line, std::string_view code) {
    return error_of("learnRule", R"([{"lineId":")" + std::string(line) + R"(","accountId":")" +
                                     account(code) + R"("}])");
  };
  EXPECT_EQ(learn("l1", "6200"), "This transaction has no words to learn a rule from");
  // 1020 is the money account add_line gives each line, so the line would be categorised to its
  // own account.
  EXPECT_EQ(learn("l2", "1020"), "Choose a category different from the money account");
  EXPECT_EQ(learn("l2", "1100"), "Use invoice matching for receivables, rather than a rule");
  EXPECT_EQ(learn("missing", "6200"), "Statement line not found");
  // The account "x" does not exist either, but the scope "all" is refused while the argument is
  // read, before an account is looked up.
  EXPECT_EQ(error_of("learnRule", R"([{"lineId":"l2","accountId":"x","scope":"all"}])"),
            core::kCheckFields);
  // A single word longer than the matcher takes would break every later run.
  add_line({.id = "long", .description = std::string(5000, 'k')});
  // The limit on words does not help here: 5,000 letters without a space are one word. The length
  // is caught by the check of the probe rule.
  EXPECT_EQ(learn("long", "6200"), core::kInputTooLarge);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), 0);
  // l2 is an ordinary line that a rule could match, so this also shows that the refusals above
  // left no suggestion on it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE suggestion_source IS NOT NULL"), 0);
}

// Goes through the ledger instead of a prepared pick. Output VAT is a credit and so stored as
// -45,000, input VAT a debit of 5,000; the amount owed is 45,000 - 5,000 = 40,000. No payroll is
// set up, so PAYE owes nothing and does not count.
TEST_F(RuleCommandsTest, TaxPaymentRuleFollowsTheVatOwedInTheLedger) {
  exec(
      "INSERT INTO account_daily(account_id,date,signed) SELECT id,'2024-01-31',-45000 FROM "
      "accounts WHERE code='2100';"
      "INSERT INTO account_daily(account_id,date,signed) SELECT id,'2024-01-31',5000 FROM "
      "accounts WHERE code='1300'");
  // The target is given by code, 2300, and stored as an account id, which the pick needs: a target
  // still given by code would yield no account. The doubled backslashes are JSON escapes for the
  // word boundary.
  ASSERT_TRUE(call("restoreRules", R"([[{"id":"ke.kra","priority":20,
      "match":{"descriptionRegex":"\\bKRA\\b|572572","direction":"out"},
      "target":{"accountCode":"2300"}}]])"));
  // Lines are folded to lower case before matching, so the pattern's capital KRA has to match "kra
  // payment" regardless of case.
  add_line({.id = "exact", .description = "KRA payment", .amount = -40'000});
  // 50,000 is more than the 40,000 owed, so neither the exact nor the covering step fits, and VAT
  // wins as the one tax that counts.
  add_line({.id = "more", .description = "paybill 572572", .amount = -50'000});
  // Has the exact amount owed but does not match the pattern: the amount alone does not make a
  // line a tax payment.
  add_line({.id = "other", .description = "kplc", .amount = -40'000});
  EXPECT_EQ(apply(), 2);
  EXPECT_EQ(suggestion("exact"), "2100/rule");  // owed: 45,000 output less 5,000 input
  EXPECT_EQ(suggestion("more"), "2100/rule");   // the only tax owed
  EXPECT_EQ(suggestion("other"), "-");
}

// A rule's condition ignores members it does not know and may be the list of its
// six values; a target is an id or else a code, whatever else its object holds.
TEST(CategoryRuleJson, MatchAndTargetFollowTheirReadingConventions) {
  const auto match =
      read_rule_match(core::parse_json(R"({"descriptionIncludes":["fuel"],"colour":1})"));
  ASSERT_TRUE(match);
  EXPECT_EQ(match->description_includes, std::vector<std::string>{"fuel"});
  // List form goes by position: phrases first, direction third, null for a value not set. Three
  // values are enough; the trailing ones may be missing.
  const auto listed = read_rule_match(core::parse_json(R"([["fuel"], null, "out"])"));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->direction, core::RuleDirection::Out);
  // One value too many for the list form, an unknown direction, a bare text, and an amount with a
  // fraction. All get the same general error.
  for (const char* refused :
       {R"([1,2,3,4,5,6,7])", R"({"direction":"up"})", R"("fuel")", R"({"minAbsAmount":1.5})"}) {
    EXPECT_EQ(read_rule_match(core::parse_json(refused)).error(), core::fields_error()) << refused;
  }

  // The id wins although the code comes first in the object, so the order of members does not
  // decide.
  const auto by_id =
      read_rule_target(core::parse_json(R"({"accountCode":"6200","accountId":"a1","note":1})"));
  ASSERT_TRUE(by_id);
  EXPECT_EQ(std::get<AccountIdTarget>(*by_id).account_id, "a1");
  const auto by_code = read_rule_target(core::parse_json(R"({"accountCode":"6200"})"));
  ASSERT_TRUE(by_code);
  EXPECT_EQ(std::get<AccountCodeTarget>(*by_code).account_code, "6200");
  // No member that names an account, an id of the wrong type, and an array: unlike a match, a
  // target has no list form.
  for (const char* refused : {R"({})", R"({"accountId":7})", R"(["a1"])"}) {
    EXPECT_EQ(read_rule_target(core::parse_json(refused)).error(), core::fields_error()) << refused;
  }
}

}  // namespace
}  // namespace tavoro::db
