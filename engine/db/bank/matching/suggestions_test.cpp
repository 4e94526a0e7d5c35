/*
 * Calls the bound methods on a test book and checks which pairs, entries and dismissed keys come
 * back. The fixture's helpers turn a whole reply into one short string, so a single comparison
 * covers the order, the fees or gaps and the reasons. Tests add statement lines, post entries, and
 * change rows by SQL where a case needs another state between two reads. The order in which lines
 * and entries are added matters, because it settles ties. Some tests also read matches through
 * listStatementLines, which must agree with the inbox.
 */
#include "db/bank/matching/suggestions.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankLine;
using test_support::BankTest;

class SuggestionTest : public BankTest {
 protected:
  // Each suggestion as "out>in fee reasons".
  std::string transfers() {
    const auto reply = call("suggestTransfers");
    EXPECT_TRUE(reply) << reply.error().message;
    std::string text;
    // EXPECT_TRUE records a failure but lets the helper run on, so a failed reply has to be turned
    // away before it is read.
    if (!reply) return text;
    for (const Json& s : *reply) {
      if (!text.empty()) text += "; ";
      text += s["outLineId"].get<std::string>() + ">" + s["inLineId"].get<std::string>() + " " +
              std::to_string(s["fee"].get<std::int64_t>());
      // Reasons are joined as they arrive, so the expected strings check their order too.
      for (const Json& reason : s["reasons"]) text += " " + reason.get<std::string>();
    }
    return text;
  }

  // Each match as "line>entry-memo gap".
  std::string entry_matches() {
    const auto reply = call("suggestEntryMatches");
    EXPECT_TRUE(reply) << reply.error().message;
    std::string text;
    if (!reply) return text;
    for (const Json& m : *reply) {
      if (!text.empty()) text += "; ";
      // Shows the entry by its memo, since ids are only known once the entry is posted.
      text += m["lineId"].get<std::string>() + ">" + memo_of(m["entryId"].get<std::string>()) +
              " " + std::to_string(m["gapDays"].get<std::int64_t>());
    }
    return text;
  }

  std::string memo_of(const std::string& entry_id) {
    const auto memo = query_scalar(db(), "SELECT memo FROM entries WHERE id=?", {entry_id});
    // A null memo, or a failed read, shows as "?" so that it cannot pass for a real one.
    return memo && std::holds_alternative<std::string>(*memo) ? std::get<std::string>(*memo) : "?";
  }

  // Posts a balanced two-line entry, `amount` on account 1020 and its opposite on 4000, and
  // returns the id. Only the 1020 side can meet the statement lines these tests add.
  std::string booked(std::string_view date, std::string_view memo, std::int64_t amount) {
    core::Json draft = {{"date", date}, {"memo", memo}, {"source", "manual"}};
    draft["lines"] = Json::array({{{"accountId", account("1020")}, {"amount", amount}},
                                  {{"accountId", account("4000")}, {"amount", -amount}}});
    const auto reply = call_with("postEntry", {draft, nullptr});
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? (*reply)["id"].get<std::string>() : "";
  }
};

TEST_F(SuggestionTest, TransferReasonsComeFromWordingKnownPairsAndExactAmounts) {
  add_line({.id = "out", .account = "1020", .amount = -10'000, .date = "2024-02-01"});
  add_line({.id = "in", .account = "1010", .amount = 10'000, .date = "2024-02-03"});
  EXPECT_EQ(transfers(), "out>in 0 exactAmount");
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE statement_lines SET description='Sent to M-Pesa' "
                          "WHERE id='out'"));
  // "Sent to M-Pesa" becomes " sent to m pesa ", which holds the phrase "to m pesa".
  EXPECT_EQ(transfers(), "out>in 0 wording exactAmount");
  // Only the direction of this entry counts, from 1020 to 1010; its amount and date differ from
  // the lines' and need not agree. The next call sees it because known pairs are read afresh for
  // each search.
  post("2024-01-15", {{"1020", -300}, {"1010", 300}});
  EXPECT_EQ(transfers(), "out>in 0 wording knownPair exactAmount");
  // The pair runs one way only: M-Pesa to the bank is not known.
  ASSERT_TRUE(sql_execute(db(), "UPDATE statement_lines SET description='line'"));
  // Swapping the accounts of the two lines asks for 1010 to 1020, which no entry has moved money
  // along. The plain description set above removes the wording as well.
  ASSERT_TRUE(sql_execute(db(), "UPDATE statement_lines SET money_account_id=? WHERE id='out'",
                          {account("1010")}));
  ASSERT_TRUE(sql_execute(db(), "UPDATE statement_lines SET money_account_id=? WHERE id='in'",
                          {account("1020")}));
  EXPECT_EQ(transfers(), "out>in 0 exactAmount");
}

TEST_F(SuggestionTest, TheFeeShareIsComparedExactly) {
  // 9,710 is just inside the limit: the fee is 290, and 290 x 10,000 = 2,900,000 is not above
  // 9,710 x 300 = 2,913,000. The fee rules out "exactAmount", so the description has to supply the
  // reason.
  const struct {
    std::int64_t in;
    std::string expected;
  } cases[] = {
      {9'700, ""},  // 300 x 10,000 = 3,000,000 > 9,700 x 300 = 2,910,000
      {9'710, "out>in 290 wording"},
  };
  for (const auto& c : cases) {
    // Both cases use the same line ids, so the lines of the one before must go first.
    ASSERT_TRUE(sql_execute(db(), "DELETE FROM statement_lines"));
    add_line({.id = "out", .account = "1020", .amount = -10'000, .description = "to mpesa"});
    add_line({.id = "in", .account = "1010", .amount = c.in});
    EXPECT_EQ(transfers(), c.expected) << c.in;
  }
}

// All fees are 0 at first, so dates decide. "out" comes before "out-2" and takes "in-b" of its own
// day over "in-a" a day later; "out-2" is left with "in-a".
TEST_F(SuggestionTest, EachLineJoinsOnePairAndAPairWithoutAReasonFreesItsLines) {
  add_line({.id = "out", .account = "1020", .amount = -5'000, .date = "2024-02-01"});
  add_line({.id = "in-a", .account = "1010", .amount = 5'000, .date = "2024-02-02"});
  add_line({.id = "in-b", .account = "1000", .amount = 5'000, .date = "2024-02-01"});
  add_line({.id = "out-2", .account = "1020", .amount = -5'000, .date = "2024-02-02"});
  // Equal fees: the out line's date first, then the nearer date.
  EXPECT_EQ(transfers(), "out>in-b 0 exactAmount; out-2>in-a 0 exactAmount");
  // A fee and no wording or known pair: never suggested, lines left free.
  add_line({.id = "out-3", .account = "1030", .amount = -6'000, .date = "2024-02-01"});
  // The fee of 10 on 5,990 is well within the share allowed, so it is the lack of a reason that
  // drops this pair.
  add_line({.id = "in-3", .account = "1010", .amount = 5'990, .date = "2024-02-01"});
  // Dated eight days later, out of reach of "in-3", so that "out-4" can pair only with "in-4".
  add_line({.id = "out-4", .account = "1000", .amount = -5'990, .date = "2024-02-09"});
  add_line({.id = "in-4", .account = "1010", .amount = 5'990, .date = "2024-02-09"});
  EXPECT_EQ(transfers(),
            "out>in-b 0 exactAmount; out-2>in-a 0 exactAmount; out-4>in-4 0 exactAmount");
  // Outside the window or more received than sent: no pair.
  ASSERT_TRUE(sql_execute(db(), "DELETE FROM statement_lines"));
  add_line({.id = "out", .account = "1020", .amount = -5'000, .date = "2024-02-01"});
  // Four days after the payment, which is past the default window.
  add_line({.id = "late", .account = "1010", .amount = 5'000, .date = "2024-02-05"});
  // One unit more than was sent. A pair would need a fee below 0, so the query's upper bound shuts
  // it out.
  add_line({.id = "more", .account = "1000", .amount = 5'001, .date = "2024-02-01"});
  // The amount fits, but a posted line is no longer waiting.
  add_line({.id = "gone", .account = "1030", .amount = 5'000, .status = "posted"});
  EXPECT_EQ(transfers(), "");
}

TEST_F(SuggestionTest, AnAccountIsMentionedByItsTellingWords) {
  EXPECT_EQ(*account_name_words("Harbour Savings Ltd"),
            (std::vector<std::string>{"harbour", "savings"}));
  // "2" is too short, "ltd" is listed, "1234" is digits alone and the second "ab" repeats the
  // first. "ab" is kept as a word here, though at two characters it is too short to count as a
  // mention.
  EXPECT_EQ(*account_name_words("KCB 2 Ltd 1234 AB ab"), (std::vector<std::string>{"kcb", "ab"}));
  const struct {
    std::string text;
    std::string name;
    bool mentions;
  } cases[] = {
      {"Deposit HARBOUR", "Harbour Savings Ltd", true},
      {"Deposit harbours", "Harbour Savings Ltd", false},
      {"savings deposit", "Harbour Savings Ltd", false},  // too common a word
      {"Own A/C transfer", "Anything", true},
      {"to m-pesa", "", true},
      {"Ref: ÉCOLE fees", "École Bank", true},
      {"kcbx", "KCB", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*text_mentions_account(c.text, c.name), c.mentions) << c.text << " / " << c.name;
  }
  // One byte over the limit. The text "x" holds no transfer phrase, so the test goes on to read
  // the name.
  EXPECT_EQ(text_mentions_account("x", std::string(65'537, 'a')).error().message,
            "This description is too long. Shorten it and try again.");

  // The fee of 100 rules out "exactAmount" and no entry links the accounts, so only wording can
  // suggest this pair. "harbours" is a different word; once the description says "harbour", the
  // pair appears.
  add_line({.id = "out", .account = "1020", .amount = -10'000, .description = "Deposit harbours"});
  add_line({.id = "in", .account = "1030", .amount = 9'900});
  EXPECT_EQ(transfers(), "");
  ASSERT_TRUE(sql_execute(db(), "UPDATE statement_lines SET description='Deposit harbour'"));
  EXPECT_EQ(transfers(), "out>in 100 wording");
}

// Three entries lie one day from line "a", and the one posted first wins. "b" then gets the next
// of them by posting order, not the third. "c" is two weeks away from them all and gets none.
TEST_F(SuggestionTest, EachLineGetsItsNearestUnmatchedEntry) {
  add_line({.id = "a", .account = "1020", .amount = 10'000, .date = "2024-02-05"});
  add_line({.id = "b", .account = "1020", .amount = 10'000, .date = "2024-02-05"});
  add_line({.id = "c", .account = "1020", .amount = 10'000, .date = "2024-02-20"});
  booked("2024-02-03", "two days before", 10'000);
  booked("2024-02-06", "a day after", 10'000);
  booked("2024-02-04", "first of a tie", 10'000);
  booked("2024-02-06", "second of a tie", 10'000);
  EXPECT_EQ(entry_matches(), "a>a day after 1; b>first of a tie 1");
  const auto reply = call("suggestEntryMatches");
  ASSERT_TRUE(reply);
  const Json& first = (*reply)[0];
  // Checks the text of the reply, not just its values: "lineId" must be the first key.
  EXPECT_EQ(first.dump().substr(0, 11), R"({"lineId":")");
  EXPECT_EQ(first["date"], "2024-02-06");
  EXPECT_EQ(first["source"], "manual");
  EXPECT_EQ(first["amount"], 10'000);
}

// A read of some waiting lines offers each what the whole inbox offers it: an
// entry the inbox gives an earlier line of the same amount is not theirs.
TEST_F(SuggestionTest, TheLinesReadByTheirIdsAreOfferedWhatTheInboxOffersThem) {
  add_line({.id = "a", .account = "1020", .amount = 10'000, .date = "2024-02-05"});
  add_line({.id = "b", .account = "1020", .amount = 10'000, .date = "2024-02-05"});
  add_line({.id = "c", .account = "1020", .amount = 10'000, .date = "2024-02-20"});
  // "half", dated the 6th, is one day from "e" and two from "d", yet "d" gets it because lines
  // choose in date order. Reading "e" alone must still find nothing.
  add_line({.id = "d", .account = "1020", .amount = 5'000, .date = "2024-02-04"});
  add_line({.id = "e", .account = "1020", .amount = 5'000, .date = "2024-02-07"});
  const std::string after = booked("2024-02-06", "a day after", 10'000);
  const std::string tie = booked("2024-02-04", "first of a tie", 10'000);
  const std::string half = booked("2024-02-06", "half", 5'000);
  // Each line's recordedEntryId, "-" for none, as "id:entry".
  const auto offered = [this](const Json& filter) {
    const auto reply = call_with("listStatementLines", {nullptr, filter});
    EXPECT_TRUE(reply) << reply.error().message;
    std::vector<std::string> out;
    if (!reply) return out;
    for (const Json& line : *reply) {
      const Json& entry = line["recordedEntryId"];
      out.push_back(line["id"].get<std::string>() + ":" +
                    (entry.is_string() ? entry.get<std::string>() : "-"));
    }
    return out;
  };
  const std::vector<std::string> inbox = offered(nullptr);
  // The reply runs by date, then by order of adding, so "d" leads and "c" ends the list.
  EXPECT_EQ(inbox, (std::vector<std::string>{"d:" + half, "a:" + after, "b:" + tie, "e:-", "c:-"}));
  // Every line alone, and every pair, read by their ids.
  for (std::size_t i = 0; i < inbox.size(); ++i) {
    // Starting j at i reads a line alone when the two are equal, which makes 5 single reads and 10
    // pairs.
    for (std::size_t j = i; j < inbox.size(); ++j) {
      const std::vector<std::string> wanted = i == j ? std::vector<std::string>{inbox[i]}
                                                     : std::vector<std::string>{inbox[i], inbox[j]};
      Json ids = Json::array();
      // The ids go in reverse to show that the reply keeps the inbox order, not the order asked
      // for. substr(0, 1) takes the id from "id:entry", so line ids in this test must be one
      // character long.
      for (auto k = wanted.rbegin(); k != wanted.rend(); ++k) ids.push_back(k->substr(0, 1));
      EXPECT_EQ(offered(Json{{"ids", ids}}), wanted) << ids;
    }
  }
}

// One entry paid out of the bank in two lines, 500.00 and 300.00: the inbox
// offers it to the statement line of each, and a read by id offers the same.
TEST_F(SuggestionTest, AnEntryWithTwoBankLinesIsOfferedToTheLineOfEach) {
  add_line({.id = "x", .account = "1020", .amount = -50'000, .date = "2024-02-05"});
  add_line({.id = "y", .account = "1020", .amount = -30'000, .date = "2024-02-05"});
  core::Json draft = {{"date", "2024-02-05"}, {"memo", "rent and repairs"}, {"source", "manual"}};
  // The three lines add up to zero, and the two on 1020 differ in amount. Each can therefore meet
  // just one statement line, and taking the first must not use up the whole entry.
  draft["lines"] = Json::array({{{"accountId", account("1020")}, {"amount", -50'000}},
                                {{"accountId", account("1020")}, {"amount", -30'000}},
                                {{"accountId", account("4000")}, {"amount", 80'000}}});
  const auto posted = call_with("postEntry", {draft, nullptr});
  ASSERT_TRUE(posted) << posted.error().message;
  const std::string entry = (*posted)["id"];
  EXPECT_EQ(entry_matches(), "x>rent and repairs 0; y>rent and repairs 0");
  const auto recorded = [this](const Json& filter) {
    const auto reply = call_with("listStatementLines", {nullptr, filter});
    EXPECT_TRUE(reply) << reply.error().message;
    std::string out;
    if (!reply) return out;
    for (const Json& line : *reply) {
      const Json& id = line["recordedEntryId"];
      out += line["id"].get<std::string>() + ":" + (id.is_string() ? id.get<std::string>() : "-") +
             " ";
    }
    return out;
  };
  EXPECT_EQ(recorded(nullptr), "x:" + entry + " y:" + entry + " ");
  EXPECT_EQ(recorded(Json{{"ids", {"x"}}}), "x:" + entry + " ");
  // "x" has another amount, so it is not among the lines read here, and "y" still gets its own
  // journal line.
  EXPECT_EQ(recorded(Json{{"ids", {"y"}}}), "y:" + entry + " ");
}

TEST_F(SuggestionTest, EntriesThatCannotRecordALineAreNotOffered) {
  add_line({.id = "a", .account = "1020", .amount = 10'000, .date = "2024-02-05"});
  add_line({.id = "x", .account = "1020", .amount = 10'000, .date = "2024-02-05"});
  booked("2024-02-01", "four days before", 10'000);
  booked("2024-02-05", "other amount", 10'001);
  const std::string reversed = booked("2024-02-05", "reversed", 10'000);
  ASSERT_TRUE(call_with("reverseEntry", {reversed, nullptr}));
  const std::string matched = booked("2024-02-05", "matched", 10'000);
  // The link takes the entry's bank line for "x". It is then not offered to "a", although account,
  // amount and date all agree.
  ASSERT_TRUE(call_with("linkStatementLine", {Json{{"lineId", "x"}, {"entryId", matched}}}));
  EXPECT_EQ(entry_matches(), "");
  // A wider window reaches the entry four days away.
  Json settings = *call("defaultReconSettings");
  // The entry lies exactly four days away, so this also shows that the edge of the window counts.
  settings["entryMatchWindowDays"] = 4;
  ASSERT_TRUE(call_with("setReconSettings", {settings}));
  EXPECT_EQ(entry_matches(), "a>four days before 4");
}

// Money the books already record (an invoice's payment, a sale recorded by hand)
// is offered as its entry, never again under a guessed category.
TEST_F(SuggestionTest, ALineTheBooksAlreadyRecordIsOfferedAsItsEntry) {
  add_line(
      {.id = "rule", .account = "1020", .amount = 10'000, .date = "2024-02-05", .source = "rule"});
  add_line({.id = "ai", .account = "1020", .amount = 20'000, .date = "2024-02-05", .source = "ai"});
  add_line(
      {.id = "mine", .account = "1020", .amount = 30'000, .date = "2024-02-05", .source = "user"});
  add_line(
      {.id = "new", .account = "1020", .amount = 40'000, .date = "2024-02-05", .source = "rule"});
  const std::string paid = booked("2024-02-04", "Payment of INV-0001", 10'000);
  const std::string sale = booked("2024-02-05", "Cash sale", 20'000);
  const std::string mine = booked("2024-02-05", "Own pick", 30'000);
  const auto reply = call_with("listStatementLines", {"new"});
  ASSERT_TRUE(reply) << reply.error().message;
  std::string text;
  // Each line shows whether it has a suggested account, where that came from and which entry
  // records it. A null entry equals none of the three ids and shows as "-".
  for (const Json& line : *reply) {
    if (!text.empty()) text += "; ";
    const Json& entry = line["recordedEntryId"];
    text +=
        line["id"].get<std::string>() + " " +
        (line["suggestedAccountId"].is_string() ? "guess" : "-") + " " +
        (line["suggestionSource"].is_string() ? line["suggestionSource"].get<std::string>() : "-") +
        " " +
        (entry == paid   ? "paid"
         : entry == sale ? "sale"
         : entry == mine ? "mine"
                         : "-");
  }
  // The user's own pick stands beside the match; a line nothing records keeps the rule's.
  EXPECT_EQ(text, "rule - - paid; ai - - sale; mine guess user mine; new guess rule -");
}

// Cases run in order on one table. "t:a|b" is sent twice, "e:c|d" is dismissed and later undone,
// and the two bad keys and the number given as a flag are refused.
TEST_F(SuggestionTest, DismissedKeysAreKeptOncePerKey) {
  const std::string longest(256, 'k');
  const struct {
    Json key;
    Json flag;
    std::string error;
  } cases[] = {
      {"t:a|b", true, "succeeded"},
      {"t:a|b", true, "succeeded"},
      {"e:c|d", true, "succeeded"},
      {longest, true, "succeeded"},
      {longest + "k", true, "Choose a suggestion"},
      {"", true, "Choose a suggestion"},
      {"e:c|d", false, "succeeded"},
      {"t:x", 1,
       "Check the fields, kind and valid dates. Amounts must be whole minor units greater than "
       "zero where required."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_with("dismissSuggestion", {c.key, c.flag}), c.error) << c.key.dump();
  }
  // Sorted by key, so the run of "k" comes before "t:a|b". "e:c|d" is missing here, yet its row
  // remains and makes the count below 3.
  EXPECT_EQ(*call("dismissedSuggestions"), Json::array({longest, "t:a|b"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM dismissed_suggestions"), 3);
  // Five calls were accepted and each left an event, the repeated dismissal included; the three
  // refused calls left none.
  EXPECT_EQ(bank_events(), "dismiss; dismiss; dismiss; dismiss; undismiss");
}

}  // namespace
}  // namespace tavoro::db
