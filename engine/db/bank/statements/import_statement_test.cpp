/*
 * Runs statement imports against the books a fixture prepares, then compares the reply, the stored
 * rows and the recorded event with worked-out values. Here imported yields the reply itself and
 * serves the cases meant to succeed, while import yields a result that may hold an error and
 * serves the refusals. Books last for a whole test, so a second import meets the lines the first
 * one stored. Tables of cases that need fresh books call SetUp again for each case.
 */
#include "db/bank/statements/import_statement.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/stable_id.hpp"
#include "db/bank/testing/import_fixture.hpp"
#include "db/base/request_limits.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::import_line;
using test_support::ImportTest;

class ImportStatementTest : public ImportTest {};

// Takes the line by value, so the caller's line keeps its own occurrence or stays without one.
Json numbered(Json line, int occurrence) {
  line["occurrence"] = occurrence;
  return line;
}

// The balances form an unbroken chain, oldest line first: 8,500 is what 10,000 leaves after
// -1,500, then +50,000 gives 58,500 and -2,000 gives 56,500. Tests rely on the 10,000 this implies
// as opening balance, so a changed amount needs its later balances changed too.
Json three_lines() {
  return Json::array({import_line("2024-02-01", "POS SUPERMART", -1'500, 8'500),
                      import_line("2024-02-02", "SALARY ACME", 50'000, 58'500),
                      import_line("2024-02-03", "KPLC TOKEN", -2'000, 56'500)});
}

TEST_F(ImportStatementTest, AFirstImportStoresTheStatementAndItsLines) {
  const Json reply = imported(three_lines(), {{"sourceFileName", "feb.csv"}});
  EXPECT_EQ(reply["added"], 3);
  EXPECT_EQ(reply["duplicates"], 0);
  EXPECT_EQ(reply["from"], "2024-02-01");
  EXPECT_EQ(reply["to"], "2024-02-03");
  EXPECT_EQ(reply["closingBalance"], 56'500);
  // Imported lines wait outside the ledger, so the book balance stays 0 while the statement closes
  // at 56,500.
  EXPECT_EQ(reply["bookBalance"], 0);
  // There is no earlier statement of the account to follow on from or overlap with, hence null for
  // both.
  EXPECT_EQ(reply["continuityWarning"], nullptr);
  EXPECT_EQ(reply["overlap"], nullptr);

  const auto listed = call("listStatementLines", R"(["new"])");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3U);
  const Json& first = (*listed)[0];
  // The id is derived from the account and the line's fingerprint, so the same line always gets
  // the same id. The fingerprint is source, date, amount and description, with the running balance
  // added when the line has one.
  EXPECT_EQ(first["id"], core::stable_id("statement-line|" + bank +
                                         "|bank.csv|2024-02-01|-1500|POS SUPERMART|bal:8500"));
  EXPECT_EQ(first["statementId"], reply["statementId"]);
  EXPECT_EQ(first["reference"], nullptr);
  EXPECT_EQ(first["source"], "bank.csv");
  // No opening balance was passed in. The stored 10,000 is the first line's balance less its
  // amount: 8,500 - (-1,500).
  EXPECT_EQ(count("SELECT COUNT(*) FROM statements WHERE opening_balance=10000 AND "
                  "closing_balance=56500 AND period_start='2024-02-01' AND "
                  "period_end='2024-02-03' AND source_file_name='feb.csv' AND currency='KES'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='statement.import'"), 1);
}

// A repeated import is still recorded as an event, marked as reused, although it stores no
// statement and no line. Lines with an identical fingerprint count as duplicates but not as format
// duplicates, which are matches across different sources.
TEST_F(ImportStatementTest, TheSameFileTwiceAddsNothingAndReusesItsStatement) {
  const Json first = imported(three_lines());
  const Json second = imported(three_lines());
  EXPECT_EQ(second["statementId"], first["statementId"]);
  EXPECT_EQ(second["added"], 0);
  EXPECT_EQ(second["duplicates"], 3);
  EXPECT_EQ(second["formatDuplicates"], 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM statements"), 1);
  const Json event = last_event("statement.import");
  EXPECT_EQ(event["reused"], true);
  EXPECT_EQ(event["statementId"], first["statementId"]);
  EXPECT_EQ(event["sourceHash"].get<std::string>().size(), 64U);
}

// Duplicates inside one file, and the same transaction again in the books.
TEST_F(ImportStatementTest, DuplicatesInsideTheFile) {
  // The fingerprints are the ones expected in the table after the first import, in the order they
  // were inserted.
  struct Case {
    const char* name;
    Json lines;
    int added;
    int duplicates;
    std::vector<std::string> fingerprints;
  };
  // Without a balance, two equal lines may be two real payments, so the second is kept with the
  // suffix #1. With a balance they cannot be: a second -100 would have moved 900 to 800, so an
  // equal balance means the same row. An occurrence given by the file holds only for the first
  // line of its kind, as FEE#3 shows; a later repeat gets the engine's count, so 7 becomes 1.
  const Case cases[] = {
      {"two identical lines are both kept, the second numbered",
       Json::array({import_line("2024-02-01", "AIRTIME", -100),
                    import_line("2024-02-01", "AIRTIME", -100)}),
       2,
       0,
       {"bank.csv|2024-02-01|-100|AIRTIME", "bank.csv|2024-02-01|-100|AIRTIME#1"}},
      {"a row printed twice with its balance is one line",
       Json::array({import_line("2024-02-01", "AIRTIME", -100, 900),
                    import_line("2024-02-01", "AIRTIME", -100, 900)}),
       1,
       1,
       {"bank.csv|2024-02-01|-100|AIRTIME|bal:900"}},
      {"an occurrence from the file that a later repeat also takes is a duplicate",
       Json::array({numbered(import_line("2024-02-01", "AIRTIME", -100), 1),
                    import_line("2024-02-01", "AIRTIME", -100)}),
       1,
       1,
       {"bank.csv|2024-02-01|-100|AIRTIME#1"}},
      {"repeats are numbered by the engine, whatever the file said",
       Json::array({import_line("2024-02-01", "AIRTIME", -100),
                    numbered(import_line("2024-02-01", "AIRTIME", -100), 7),
                    numbered(import_line("2024-02-01", "FEE", -1), 3)}),
       3,
       0,
       {"bank.csv|2024-02-01|-100|AIRTIME", "bank.csv|2024-02-01|-100|AIRTIME#1",
        "bank.csv|2024-02-01|-1|FEE#3"}},
  };
  for (const Case& c : cases) {
    // Several cases use the same AIRTIME line. Without fresh books, the rows of one case would
    // turn the lines of the next into duplicates.
    SetUp();
    const Json reply = imported(c.lines);
    EXPECT_EQ(reply["added"], c.added) << c.name;
    EXPECT_EQ(reply["duplicates"], c.duplicates) << c.name;
    const auto stored =
        query_all_rows(db(), "SELECT fingerprint FROM statement_lines ORDER BY rowid");
    ASSERT_TRUE(stored);
    std::vector<std::string> fingerprints;
    for (const RowMap& row : *stored) {
      fingerprints.push_back(std::get<std::string>(row.at("fingerprint")));
    }
    EXPECT_EQ(fingerprints, c.fingerprints) << c.name;
    // The whole file again, under another name, adds nothing.
    const Json again = imported(c.lines, {{"sourceHash", "another"}});
    EXPECT_EQ(again["added"], 0) << c.name;
    // The count covers the lines of the file, not the stored rows: the row printed twice was
    // stored once, yet gives 2 here.
    EXPECT_EQ(again["duplicates"], c.lines.size()) << c.name;
  }
}

// Lines from two formats never share a fingerprint, because it begins with the source, so they are
// matched by other evidence. The first pair agrees on date, amount and the balance 8,500 although
// the descriptions differ; the second pair agrees on its reference. The third line shares date and
// amount with the stored transfer but has neither balance nor reference to prove it, and is added.
TEST_F(ImportStatementTest, AnotherFormatOfTheSamePeriodCountsAsFormatDuplicates) {
  Json pdf_lines = Json::array({import_line("2024-02-01", "POS SUPERMART 4411", -1'500, 8'500),
                                import_line("2024-02-02", "Transfer", 3'000)});
  // Spaces and lower case are deliberate: this must still match FT-77 below, so references are
  // compared trimmed and without regard to case.
  pdf_lines[1]["reference"] = " ft-77 ";
  imported(pdf_lines, {{"sourceFileName", "feb.pdf"}});

  Json csv_lines = Json::array({import_line("2024-02-01", "Card purchase Supermart", -1'500, 8'500),
                                import_line("2024-02-02", "Incoming transfer", 3'000),
                                import_line("2024-02-02", "Other", 3'000)});
  // The first import kept the default source bank.csv, as its lines set none. Only the difference
  // between the two sources matters here, not which file name goes with which.
  for (Json& l : csv_lines) l["source"] = "bank.pdf";
  csv_lines[1]["reference"] = "FT-77";
  const Json reply = imported(csv_lines, {{"sourceFileName", "feb.csv"}});
  EXPECT_EQ(reply["added"], 1);
  // Format duplicates are a part of the duplicates, not an addition to them: 1 added and 2
  // duplicates make up the 3 lines.
  EXPECT_EQ(reply["duplicates"], 2);
  EXPECT_EQ(reply["formatDuplicates"], 2);
  EXPECT_EQ(reply["overlap"],
            (Json{{"fileName", "feb.pdf"}, {"from", "2024-02-01"}, {"to", "2024-02-02"}}));
}

// Row order must not decide the balances. Read as if oldest first, this file would close at 8,500
// and open at 58,500; by date it closes at 56,500 and opens at 8,500 + 1,500 = 10,000.
TEST_F(ImportStatementTest, NewestFirstFileTakesItsBalancesFromTheOldestAndNewestLines) {
  const Json lines = Json::array({import_line("2024-02-03", "KPLC", -2'000, 56'500),
                                  import_line("2024-02-02", "SALARY", 50'000, 58'500),
                                  import_line("2024-02-01", "SUPERMART", -1'500, 8'500)});
  const Json reply = imported(lines);
  EXPECT_EQ(reply["closingBalance"], 56'500);
  EXPECT_EQ(last_event("statement.import")["openingBalance"], 10'000);
}

TEST_F(ImportStatementTest, PeriodAndContinuityWarnings) {
  // The closing balance passed in, 1,000, takes the place of the line's own 1,100. The next
  // statement opens at 900 + 100 = 1,000, so the two join without a gap and only the period can
  // raise a warning.
  imported(Json::array({import_line("2024-01-10", "A", 100, 1'100)}), {{"closingBalance", 1'000}});

  // The line of 1 February lies before the given period. The period is then replaced as a whole by
  // the dates of the lines, not stretched: the end becomes 1 February too, and 28 February is
  // dropped.
  const Json reply = imported(Json::array({import_line("2024-02-01", "B", -100, 900)}),
                              {{"periodStart", "2024-02-05"}, {"periodEnd", "2024-02-28"}});
  // The opening balance 1,000 follows the previous closing balance 1,000.
  EXPECT_EQ(reply["continuityWarning"],
            "The file's dates differ from its transactions. Confirm the statement period");
  const Json event = last_event("statement.import");
  EXPECT_EQ(event["periodAdjusted"], true);
  EXPECT_EQ(event["periodStart"], "2024-02-01");
  EXPECT_EQ(event["periodEnd"], "2024-02-01");

  // This one opens at 500 + 100 = 600 while the previous statement closed at 900, which gives the
  // continuity warning.
  const Json gap = imported(Json::array({import_line("2024-03-01", "C", -100, 500)}),
                            {{"balanceNote", "as printed"}});
  EXPECT_EQ(gap["continuityWarning"],
            "The opening balance differs from the previous statement's closing balance");
  // The input's balanceNote is stored in the event under the name note.
  EXPECT_EQ(last_event("statement.import")["note"], "as printed");
}

TEST_F(ImportStatementTest, NoLinesTakeTheBooksToday) {
  // The entry is written straight into the tables, with placeholder hashes, and its two lines
  // cancel out at 700 and -700. It gives the account a book balance that owes nothing to any
  // statement.
  exec(
      "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) VALUES"
      "('e1',1,'2024-02-10','x','manual','c','t','p','h');");
  exec("INSERT INTO entry_lines(entry_id,line_no,account_id,amount) VALUES('e1',1,'" + bank +
       "',700),('e1',2,'" + account("3000") + "',-700)");
  const Json reply = imported(Json::array());
  EXPECT_EQ(reply["added"], 0);
  EXPECT_EQ(reply["from"], nullptr);
  EXPECT_EQ(reply["to"], nullptr);
  EXPECT_EQ(reply["bookBalance"], 700);
  // With no lines and no period given, start and end both fall on the current day of the books,
  // 2024-03-01 in this fixture.
  EXPECT_EQ(count("SELECT COUNT(*) FROM statements WHERE period_start='2024-03-01' AND "
                  "period_end='2024-03-01'"),
            1);
}

// The books start on 2024-01-01. When the December line is skipped, the statement opens after it,
// at 900 - 200 = 700, and its period begins at the start of the books, not at the first kept line
// of 2 January. When it is kept, the opening goes back to 700 + 300 = 1,000. An explicit null
// means the same as leaving the option out: skip.
TEST_F(ImportStatementTest, LinesBeforeTheBooksStart) {
  const Json lines = Json::array(
      {import_line("2023-12-30", "OLD", -300, 700), import_line("2024-01-02", "NEW", 200, 900)});
  struct Case {
    Json more;
    int added;
    int before_start;
    std::int64_t opening;
    std::string period_start;
  };
  const Case cases[] = {
      {Json::object(), 1, 1, 700, "2024-01-01"},
      {{{"skipBeforeStart", nullptr}}, 1, 1, 700, "2024-01-01"},
      {{{"skipBeforeStart", false}}, 2, 0, 1'000, "2023-12-30"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Json reply = imported(lines, c.more);
    EXPECT_EQ(reply["added"], c.added) << c.more;
    EXPECT_EQ(reply["beforeStart"], c.before_start) << c.more;
    // The reply's range describes the file as read, so it reaches back to the skipped line in
    // every case.
    EXPECT_EQ(reply["from"], "2023-12-30") << c.more;
    EXPECT_EQ(count("SELECT COUNT(*) FROM statements WHERE opening_balance=? AND period_start=?",
                    {c.opening, c.period_start}),
              1)
        << c.more;
  }
}

// The rule text is lower case and the descriptions are upper case, so matching ignores case. The
// second line also fits the rule, but the category from the file wins and is stored with the
// source user. The last two lines end without a category, which is why 4 added lines give only 1
// and 1.
TEST_F(ImportStatementTest, CategoriesFromTheFileAndFromRules) {
  ASSERT_TRUE(call("addRule", R"([{"priority":10,"match":{"descriptionIncludes":["kplc"]},)"
                              R"("accountId":")" +
                                  account("6200") + R"("}])"));
  Json lines = Json::array({import_line("2024-02-01", "KPLC TOKEN", -2'000),
                            import_line("2024-02-02", "KPLC TOKEN", -900),
                            import_line("2024-02-03", "CHARGES", -50),
                            import_line("2024-02-04", "SOMETHING", -1)});
  lines[1]["categoryAccountId"] = account("6230");
  lines[2]["categoryAccountId"] = bank;  // its own account: as if none were given
  // An unknown key is accepted on a line, whereas an unknown member of the statement itself is
  // refused.
  lines[3]["unknownKey"] = "readers add their own";
  const Json reply = imported(lines);
  EXPECT_EQ(reply["added"], 4);
  EXPECT_EQ(reply["autoCategorised"], 1);
  EXPECT_EQ(reply["preCategorised"], 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE suggestion_source='rule' AND "
                  "suggested_account_id=?",
                  {account("6200")}),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE suggestion_source='user' AND "
                  "suggested_account_id=?",
                  {account("6230")}),
            1);
}

// A customer's payment already in the books is offered as its entry, not as a categorised
// line: the rule's category waits under it, but it is not counted.
TEST_F(ImportStatementTest, ALineTheBooksAlreadyRecordIsNotCountedAsCategorised) {
  ASSERT_TRUE(call("addRule", R"([{"priority":10,"match":{"descriptionIncludes":["merchant"]},)"
                              R"("accountId":")" +
                                  account("4000") + R"("}])"));
  // The entry has the date and bank amount of the first line below. The second line, for 2,320,
  // has no such entry and keeps its category in view.
  Json draft = {{"date", "2024-02-02"}, {"memo", "Payment for INV-0001"}, {"source", "manual"}};
  draft["lines"] = Json::array({{{"accountId", bank}, {"amount", 17'400}},
                                {{"accountId", account("1100")}, {"amount", -17'400}}});
  const auto paid = call("postEntry", "[" + draft.dump() + ",null]");
  ASSERT_TRUE(paid) << paid.error().message;
  const Json reply = imported(Json::array({import_line("2024-02-02", "MERCHANT PAYMENT", 17'400),
                                           import_line("2024-02-03", "MERCHANT PAYMENT", 2'320)}));
  EXPECT_EQ(reply["added"], 2);
  EXPECT_EQ(reply["autoCategorised"], 1);
  // Both rows store the rule's suggestion, though the reply counted one. The listing then hides
  // the suggested account wherever it offers a recorded entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE suggestion_source='rule'"), 2);
  const auto listed = call("listStatementLines", R"(["new"])");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2U);
  EXPECT_EQ((*listed)[0]["recordedEntryId"], (*paid)["id"]);
  EXPECT_EQ((*listed)[0]["suggestedAccountId"], nullptr);
  EXPECT_EQ((*listed)[1]["suggestedAccountId"], account("4000"));
}

TEST_F(ImportStatementTest, ALearnedRuleCategorisesTheNextImport) {
  // A pack's rule also matches, at a lower priority than learned rules.
  ASSERT_TRUE(call("restoreRules", R"([[{"id":"ke.water","priority":20,)"
                                   R"("match":{"descriptionIncludes":["water"]},)"
                                   R"("target":{"accountCode":"6230"}}]])"));
  Json first = Json::array({import_line("2024-02-01", "PAYBILL NAIROBI WATER", -700)});
  first[0]["counterparty"] = "Nairobi Water";
  imported(first);
  // Only one line has been imported so far, so the query needs no filter.
  const auto line_id = query_scalar(db(), "SELECT id FROM statement_lines");
  ASSERT_TRUE(line_id);
  ASSERT_TRUE(call("learnRule", R"([{"lineId":")" + std::get<std::string>(*line_id) +
                                    R"(","accountId":")" + account("6900") +
                                    R"(","scope":"counterparty"}])"));
  Json next = Json::array({import_line("2024-03-01", "PAYBILL NAIROBI WATER", -650)});
  // The rule was learned from the counterparty in mixed case; this spelling in capitals must still
  // match it.
  next[0]["counterparty"] = "NAIROBI WATER";
  const Json reply = imported(next);
  EXPECT_EQ(reply["autoCategorised"], 1);
  // Both rules fit the March line, and 6900 instead of the pack's 6230 shows that the learned one
  // wins. The date keeps the February line out of the count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines WHERE date='2024-03-01' AND "
                  "suggestion_source='rule' AND suggested_account_id=?",
                  {account("6900")}),
            1);
}

TEST_F(ImportStatementTest, RefusalsLeaveTheBooksUnchanged) {
  exec("UPDATE accounts SET archived=1 WHERE code='6230'");
  Json archived_category =
      Json::array({import_line("2024-02-01", "A", -1), import_line("2024-02-02", "B", -1)});
  // The fault sits in the second line, so the valid first line would be left behind if lines were
  // stored one at a time.
  archived_category[1]["categoryAccountId"] = account("6230");
  Json unknown_category = Json::array({import_line("2024-02-01", "A", -1)});
  unknown_category[0]["categoryAccountId"] = "nobody";
  Json bad_occurrence = Json::array({import_line("2024-02-01", "A", -1)});
  bad_occurrence[0]["occurrence"] = -1;
  struct Case {
    const char* name;
    Json lines;
    Json more;
    std::string message;
  };
  const std::string check_fields(core::kCheckFields);
  // The text cases go one byte past their limits: 1,025, 129 and 257 bytes. An empty message means
  // that only the refusal is checked, not its wording.
  const Case cases[] = {
      {"an archived category", archived_category, Json::object(), "This account is archived"},
      {"an unknown category", unknown_category, Json::object(), "Account not found"},
      {"an unknown money account",
       Json::array(),
       {{"moneyAccountId", "nobody"}},
       "Account not found"},
      {"a file name over 1,024 bytes",
       Json::array(),
       {{"sourceFileName", std::string(1'025, 'f')}},
       "This text is too long. Shorten it and try again."},
      {"a source hash over 128 bytes",
       Json::array(),
       {{"sourceHash", std::string(129, 'h')}},
       "This text is too long. Shorten it and try again."},
      {"an unknown member of the statement", Json::array(), {{"extra", 1}}, check_fields},
      {"a line without a source",
       Json::array({{{"date", "2024-02-01"}, {"description", "x"}, {"amount", 1}}}), Json::object(),
       check_fields},
      {"a negative occurrence", bad_occurrence, Json::object(), check_fields},
      {"a period end that is no day", Json::array(), {{"periodEnd", "2024-02-30"}}, ""},
      {"a source over 256 bytes", Json::array({[] {
         Json l = import_line("2024-02-01", "x", 1);
         l["source"] = std::string(257, 's');
         return l;
       }()}),
       Json::object(), std::string(core::kInputTooLarge)},
      {"a note too large for the event chain",
       Json::array({import_line("2024-02-01", "A", -1)}),
       {{"balanceNote", std::string(1'048'576, 'n')}},
       "This record is too large to share with your other devices. Shorten its notes and try "
       "again"},
  };
  // The cases share one set of books without a new SetUp. That works because a refusal leaves
  // nothing for the next case to meet.
  for (const Case& c : cases) {
    const auto reply = import(c.lines, c.more);
    ASSERT_FALSE(reply) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(reply.error().message, c.message) << c.name;
    }
    // Counts cannot be negative, so a sum of 0 proves that statements, lines, events and audit
    // rows are each untouched.
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM statements)+(SELECT COUNT(*) FROM "
                    "statement_lines)+(SELECT COUNT(*) FROM recon_events WHERE "
                    "action='statement.import')+(SELECT COUNT(*) FROM audit_log WHERE "
                    "action='statement.import')"),
              0)
        << c.name;
  }
}

// A reconciliation adds up the account's lines and its balances: whatever the
// statements hold must leave those sums readable, so the write that would take
// them past the safe range is refused, and every later one is judged the same.
TEST_F(ImportStatementTest, StatementsStayInsideTheSafeRange) {
  const core::Amount most = core::kMaxSafeAmount;
  // The two amounts cancel out to 0, yet the import is refused: the limit applies to the amounts
  // added up without their signs.
  const auto big_pair = import(Json::array(
      {import_line("2024-02-01", "IN", most), import_line("2024-02-02", "OUT", -most)}));
  ASSERT_FALSE(big_pair);
  EXPECT_EQ(big_pair.error(), core::unsafe_amount());
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM statements)+(SELECT COUNT(*) FROM "
                  "statement_lines)"),
            0);

  // Leaves room for exactly 1,000 more, the figure the following steps are measured against. The
  // next line of 1,001 goes one past it.
  imported(Json::array({import_line("2024-02-01", "IN", most - 1'000)}));
  const auto more =
      import(Json::array({import_line("2024-02-03", "MORE", 1'001)}), {{"sourceHash", "other"}});
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error(), core::unsafe_amount());
  // A statement balance counts twice: once as it stands, once against another.
  const auto save = [this](core::Amount balance) {
    const Json input = {
        {"moneyAccountId", bank}, {"asAt", "2024-02-28"}, {"statementBalance", balance}};
    return call("saveReconciliation", "[" + input.dump() + "]");
  };
  // Counted twice, 501 takes 1,002 of the 1,000 left and is refused, while 500 takes exactly 1,000
  // and fits.
  const auto too_large = save(501);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), core::unsafe_amount()) << too_large.error().message;
  const auto saved = save(500);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ((*saved)["statementBalance"], 500);
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines"), 1);
}

// The limit is inclusive: 100,000 lines pass and 100,001 are refused. Each description has its own
// number, since equal lines would also test the numbering of repeats, and amounts of 1 keep the
// total far below the safe range.
TEST_F(ImportStatementTest, AtMostOneHundredThousandLines) {
  Json lines = Json::array();
  for (int i = 0; i < 100'000; ++i)
    lines.push_back(import_line("2024-02-01", "L" + std::to_string(i), 1));
  const Json reply = imported(lines);
  EXPECT_EQ(reply["added"], 100'000);
  lines.push_back(import_line("2024-02-02", "one more", 1));
  const auto refused = import(lines, {{"sourceHash", "other"}});
  ASSERT_FALSE(refused);
  // The request guard of every call answers before the import's own limit.
  EXPECT_EQ(refused.error().message, kTooManyItems);
  EXPECT_EQ(count("SELECT COUNT(*) FROM statement_lines"), 100'000);
}

}  // namespace
}  // namespace tavoro::db
