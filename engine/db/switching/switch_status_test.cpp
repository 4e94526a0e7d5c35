// What a book shows of its switches: the status, the records kept as they
// were, whether a document came across, and the reconciliation with its sheet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/books/journal/entry_writer.hpp"
#include "db/switching/switching.hpp"
#include "db/switching/testing/switch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::SwitchTest;

class SwitchedBookTest : public SwitchTest {
 public:
  // Switched on 2024-01-01 with balances at the end of February, so entries
  // made here in February fall inside the reconciled period.
  Json switched(std::string_view system = "zoho") {
    Json in = input("2024-01-01", "2024-02-29");
    in["system"] = system;
    // The balances sum to zero, 10,000 + 4,000 - 14,000, and the one open invoice of 4,000 equals
    // the Debtors balance. Amounts are in hundredths, so Cash is 100.00.
    in["balances"] = {balance("c", "1000", "Cash", 10'000), balance("r", "1100", "Debtors", 4'000),
                      balance("k", "3000", "Capital", -14'000)};
    in["invoices"] = {document("A-1", "Asha", "2024-01-20", 4'000)};
    in["history"] = {{{"date", "2024-01-05"}, {"memo", "Jan"}, {"lines", Json::array()}}};
    return imported(in);
  }

  // Posts a balanced two-line entry, with amount on the debit account and -amount on the credit
  // account. It returns void because ASSERT_TRUE needs that, and a failed assert leaves only this
  // helper, not the test that called it.
  void hand_entry(std::string_view date, std::string_view debit, std::string_view credit,
                  std::int64_t amount) {
    EntryDraft draft;
    draft.date = std::string(date);
    draft.memo = "By hand";
    draft.lines = {core::JournalLine{account(debit), amount, std::nullopt, std::nullopt, {}},
                   core::JournalLine{account(credit), -amount, std::nullopt, std::nullopt, {}}};
    const auto posted = post_entry(books(), draft);
    ASSERT_TRUE(posted) << posted.error().message;
  }

  // The reference points into report, so callers keep the report in a named variable for as long
  // as they use the line.
  const Json& line_of(const Json& report, std::string_view code) {
    for (const Json& line : report["lines"]) {
      if (line["code"] == code) return line;
    }
    // Static, so that the reference returned after a failed search still refers to a living
    // object.
    static const Json kNone;
    ADD_FAILURE() << "no line " << code;
    return kNone;
  }
};

TEST_F(SwitchedBookTest, TheStatusListsRunsNewestFirstAndKeepsThemAsTheyWere) {
  const Json first = switched();
  Json contacts_only = input("2024-01-01", "2024-02-29");
  contacts_only["history"] = {{{"date", "2024-01-05"}, {"memo", "Jan"}, {"lines", Json::array()}}};
  contacts_only["contacts"] = {{{"side", "supplier"}, {"name", "Kamau"}}};
  const Json second = imported(contacts_only);
  const Json status = ok("switchStatus", {});
  EXPECT_EQ(status["startDate"], "2024-01-01");
  EXPECT_EQ(status["lockDate"], nullptr);
  ASSERT_EQ(status["runs"].size(), 2u);
  // The second import comes first. Should both runs carry the same created_at, the rowid order in
  // list_switch_runs still puts it there.
  EXPECT_EQ(status["runs"][0]["id"], second["runId"]);
  EXPECT_EQ(status["runs"][1]["id"], first["runId"]);
  EXPECT_EQ(status["runs"][1]["system"], "zoho");
  EXPECT_EQ(status["runs"][1]["createdByName"], nullptr);
  EXPECT_EQ(status["runs"][1]["summary"]["invoices"]["added"], 1);
  EXPECT_EQ(status["runs"][1]["summary"]["runId"], first["runId"]);
  // Comparing the dumped text makes member order count, which comparing single members would not
  // show.
  EXPECT_EQ(status["runs"][1]["summary"].dump(), first.dump());  // the reply's member order
  // Both tables are captured before the refused statements run, so the later comparison shows that
  // no row was changed, even in part.
  const std::string kept =
      rows_text("SELECT * FROM switch_runs") + rows_text("SELECT * FROM switch_records");
  // None of these has a WHERE clause, so a statement that got through would touch every row of its
  // table.
  for (const char* change :
       {"UPDATE switch_runs SET system='sage'", "DELETE FROM switch_runs",
        "UPDATE switch_records SET target_id='x'", "DELETE FROM switch_records"}) {
    EXPECT_FALSE(sql_execute(db(), change)) << change;
  }
  EXPECT_EQ(rows_text("SELECT * FROM switch_runs") + rows_text("SELECT * FROM switch_records"),
            kept);
  EXPECT_EQ(count("SELECT count(*) FROM switch_records"), 3);

  // The book holds a single invoice, so the text of this query can serve directly as its id.
  const std::string invoice = rows_text("SELECT id FROM invoices");
  EXPECT_EQ(ok("switchDocument", {invoice}),
            Json({{"runId", first["runId"]}, {"switchDate", "2024-01-01"}, {"system", "zoho"}}));
  // An id that no switch brought across is an ordinary question answered with null, whereas a null
  // argument is refused as invalid input.
  EXPECT_EQ(ok("switchDocument", {"not-a-document"}), nullptr);
  EXPECT_EQ(refusal("switchDocument", {nullptr}),
            "INVALID_INPUT: " + std::string(core::kCheckFields));
}

TEST_F(SwitchedBookTest, EntriesMadeHereExplainTheirDifference) {
  switched();
  // Cash came across as 100.00 and this adds 25.00, giving the 125.00 on the sheet. Were the March
  // entry counted too, the difference would read 25.99.
  hand_entry("2024-02-10", "1000", "4000", 2'500);
  hand_entry("2024-03-01", "1000", "4000", 99);  // after the balances: not counted
  const Json report = ok("switchReconciliation", {});
  const Json& cash = line_of(report, "1000");
  EXPECT_EQ(cash["state"], "tavoroEntries");
  EXPECT_EQ(cash["note"], "Entries made in Tavoro by that day add 25.00");
  EXPECT_EQ(cash["otherEntries"], 2'500);
  const Json& sales = line_of(report, "4000");
  // Account 4000 wasn't among the balances brought in, so it has no source lines and appears only
  // because of the entry made by hand.
  EXPECT_EQ(sales["sources"], Json::array());
  EXPECT_EQ(sales["state"], "tavoroEntries");
  EXPECT_EQ(line_of(report, "1100")["state"], "matches");
  // The report as a whole still matches, because a difference that entries made here account for
  // is an explained one.
  EXPECT_TRUE(report["matches"]);

  // ASSERT macros can't be used in a lambda that returns a value, so a failed read yields an empty
  // sheet and the size check below stops the test before any line is indexed.
  const std::vector<std::string> sheet = [&] {
    const auto read = switch_reconciliation_report(books(), std::nullopt);
    EXPECT_TRUE(read);
    return read ? switch_sign_off_sheet(*read) : std::vector<std::string>{};
  }();
  ASSERT_GT(sheet.size(), 12u);
  EXPECT_EQ(sheet[1], "Brought across from: Zoho Books");
  EXPECT_EQ(sheet[3], "Brought across on 2024-03-01.");
  EXPECT_EQ(sheet[6],
            "Account in Tavoro                                Old system             Tavoro     "
            "    Difference");
  // The main line carries the book's own account name, Cash on hand; the line under it carries the
  // name from the old system, Cash.
  EXPECT_EQ(sheet[8],
            "1000 Cash on hand                                    100.00             125.00     "
            "         25.00");
  EXPECT_EQ(sheet[9], "   from 1000 Cash                                     100.00");
  EXPECT_EQ(sheet[10], "   Entries made in Tavoro by that day add 25.00");
  EXPECT_EQ(sheet.back().size(), 92u);
}

TEST_F(SwitchedBookTest, AReversedOpeningLeavesItsAccountsUnexplained) {
  const Json result = switched("tally");
  ASSERT_TRUE(result["openingEntryId"].is_string());
  // Reversing the opening entry takes the brought balances out again, and no entry made by hand
  // covers the gap. The state is therefore unexplained and, unlike in the test above, the whole
  // report fails to match.
  ok("reverseEntry", {result["openingEntryId"]});
  const Json report = ok("switchReconciliation", {});
  EXPECT_EQ(line_of(report, "1000")["state"], "unexplained");
  EXPECT_EQ(line_of(report, "1000")["note"],
            "Doesn't match. Check which account this was brought into");
  EXPECT_FALSE(report["matches"]);
  const auto read = switch_reconciliation_report(books(), std::nullopt);
  ASSERT_TRUE(read);
  const std::vector<std::string> sheet = switch_sign_off_sheet(*read);
  EXPECT_NE(std::find(sheet.begin(), sheet.end(),
                      "Some lines don't match. See the notes above before signing."),
            sheet.end());
  // Any figure changed changes the fingerprint.
  EXPECT_NE(report["hash"], Json(result["runId"]));
  // The smallest amount, 0.01, is enough to change the hash. It is dated in February because an
  // entry after the balances date would not be counted.
  hand_entry("2024-02-11", "1000", "3000", 1);
  EXPECT_NE(ok("switchReconciliation", {})["hash"], report["hash"]);
}

TEST_F(SwitchTest, AMonthlySummaryHasNothingToReconcile) {
  EXPECT_EQ(refusal("switchReconciliation", {}),
            "INVALID_INPUT: Nothing has been brought across. Bring your books across first");
  Json sheet = input();
  sheet["system"] = "sheet";
  sheet["contacts"] = {{{"side", "customer"}, {"name", "Asha"}}};
  const Json run = imported(sheet);
  EXPECT_EQ(refusal("switchReconciliation", {run["runId"]}),
            "INVALID_INPUT: A monthly summary has no trial balance to reconcile. Its months are in "
            "your books as journals");
  // Asked for without a run id, the book answers as if nothing had come across, though it holds a
  // monthly summary; the call above names that run and is refused for its kind.
  EXPECT_EQ(refusal("switchReconciliationPdf", {}),
            "INVALID_INPUT: Nothing has been brought across. Bring your books across first");
}

TEST(SwitchAgeingNote, NamesWhereDocumentsAndLedgerPartWays) {
  struct Case {
    core::Amount source_documents, source_ledger, tavoro_documents;
    std::string_view note;
  };
  // The documents are compared first: 40,000 - 50,000 gives the -100.00 of the first case. Only
  // when they agree does the note turn to the old ledger, where 150,000 - 50,000 gives 1,000.00
  // and -50,000 - 50,000 gives -1,000.00 under the same wording.
  static constexpr Case kCases[] = {
      {50'000, 50'000, 40'000,
       "Tavoro's open documents differ by -100.00: documents added, paid or changed in Tavoro by "
       "that day"},
      {50'000, 50'000, 50'000, "Open documents match, and match the ledger"},
      {50'000, 150'000, 50'000,
       "Open documents match. The old ledger shows 1,000.00 more than its open documents; that "
       "part came across without a document"},
      {50'000, -50'000, 50'000,
       "Open documents match. The old ledger shows -1,000.00 more than its open documents; that "
       "part came across without a document"},
  };
  for (const Case& c : kCases) {
    const auto ageing = switch_ageing(c.source_documents, c.source_ledger, c.tavoro_documents, 0);
    ASSERT_TRUE(ageing);
    EXPECT_EQ(ageing->note, c.note);
    EXPECT_EQ(ageing->difference, c.tavoro_documents - c.source_documents);
  }
  // An amount one past the largest allowed makes the call fail, even with the other figures at
  // zero.
  EXPECT_FALSE(switch_ageing(core::kMaxSafeAmount + 1, 0, 0, 0));
}

TEST(SwitchSheetText, FitsLabelsAndWritesDates) {
  // Text that is too long is cut to one character under the width and closed with a dot, so 45
  // letters become 39 and a dot. Text of exactly the width stays whole.
  EXPECT_EQ(fit_text(std::string(45, 'a'), 40), std::string(39, 'a') + ".");
  EXPECT_EQ(fit_text(std::string(33, 'b'), 33), std::string(33, 'b'));
  EXPECT_EQ(fit_text("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9.");  // characters, not bytes
  EXPECT_EQ(format_display_date("2024-03-31"), "31 Mar 2024");
  EXPECT_EQ(format_display_date("2024-12-01"), "1 Dec 2024");
  // February 2024 ends on the 29th, so this is no real date and comes back unchanged, as does text
  // that isn't a date.
  EXPECT_EQ(format_display_date("2024-02-30"), "2024-02-30");
  EXPECT_EQ(format_display_date("soon"), "soon");
}

}  // namespace
}  // namespace tavoro::db
