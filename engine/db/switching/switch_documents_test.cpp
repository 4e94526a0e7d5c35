// The open documents, contacts, history journals and the opening entry of a
// switch, each on the smallest book that shows the rule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/books/journal/entry_writer.hpp"
#include "db/switching/switching.hpp"
#include "db/switching/testing/switch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::SwitchTest;

// Each import asks for the number 1001. The first invoice keeps it, with the blanks around it
// trimmed, the second becomes QB-1001 and the third QB-1001-2, so the counted suffixes start at 2.
TEST_F(SwitchTest, AnInvoiceNumberTakenAlreadyGetsTheSystemsCode) {
  for (const char* customer : {"Asha", "Baraka", "Chege"}) {
    Json in = input();
    in["replaceOpening"] = true;
    in["invoices"] = {document(" 1001 ", customer, "2024-01-05", 1'000)};
    imported(in);
  }
  EXPECT_EQ(rows_text("SELECT number FROM invoices ORDER BY rowid"), "1001; QB-1001; QB-1001-2");
  EXPECT_EQ(rows_text("SELECT memo FROM entries WHERE source='invoice' ORDER BY seq LIMIT 1"),
            "Invoice 1001 brought across — Asha");
  // Fifty candidates in all, the last QB-1001-49; then the number is refused.
  exec("CREATE TEMP TABLE copies AS SELECT * FROM invoices WHERE number='1001'");
  // The saved row is written back under a new id and number each time, taking QB-1001-3 to
  // QB-1001-48. With 1001, QB-1001 and QB-1001-2 that makes 49 numbers in use, which leaves one
  // candidate.
  for (int n = 3; n <= 48; ++n) {
    exec("UPDATE copies SET id='copy-" + std::to_string(n) + "',number='QB-1001-" +
         std::to_string(n) + "'; INSERT INTO invoices SELECT * FROM copies;");
  }
  Json in = input();
  in["replaceOpening"] = true;
  in["invoices"] = {document("1001", "Dalmas", "2024-01-05", 1'000)};
  imported(in);
  EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE number='QB-1001-49'"), 1);
  // The import before took the last free candidate, so this one finds all fifty in use.
  in["invoices"] = {document("1001", "Esther", "2024-01-05", 1'000)};
  EXPECT_EQ(refusal("importSwitch", {in}), "INVALID_INPUT: Too many documents share this number");
}

// A credit brought across adds no invoice or bill. It becomes a line of the opening entry on the
// receivable or payable account, and the line keeps the contact and, in its memo, the document's
// number.
TEST_F(SwitchTest, CreditsBecomeLinesOfTheOpeningEntry) {
  Json in = input();
  // The balances sum to zero: -500 + 300 + 200. The two credits make up the whole of 1100 and
  // 2000, so only 3000 is left to get a plain line, with neither memo nor contact.
  in["balances"] = {balance("r", "1100", "Debtors", -500), balance("p", "2000", "Creditors", 300),
                    balance("c", "3000", "Capital", 200)};
  in["invoices"] = {document("CN-1", "Asha", "2024-01-05", 500, 500, true)};
  in["bills"] = {document("DN-9", "Kamau Hardware", "2024-01-06", 300, 300, true)};
  const Json result = imported(in);
  EXPECT_EQ(result["invoices"]["added"], 0);
  EXPECT_EQ(result["bills"]["added"], 0);
  EXPECT_EQ(count("SELECT count(*) FROM invoices") + count("SELECT count(*) FROM bills"), 0);
  const std::string entry = result["openingEntryId"];
  // The expected text lists the columns in alphabetical order of their names, not in the order
  // selected. Here that is amount, code, memo, name, so the amount comes before the account code.
  EXPECT_EQ(rows_text("SELECT a.code,l.amount,l.memo,c.name FROM entry_lines l JOIN accounts a ON "
                      "a.id=l.account_id LEFT JOIN contacts c ON c.id=l.contact_id WHERE "
                      "l.entry_id=? ORDER BY l.rowid",
                      {entry}),
            "-500 1100 Credit brought across: CN-1 Asha; 300 2000 Credit brought across: DN-9 "
            "Kamau Hardware; 200 3000 null null");
  // The totals equal the balances given, which shows that the credits are taken out of those
  // balances and not added on top.
  EXPECT_EQ(trial_balance("2024-01-31"),
            (std::map<std::string, std::int64_t>{{"1100", -500}, {"2000", 300}, {"3000", 200}}));
}

// A document dated before the opening has its entry posted on the opening date: 2023-11-30 becomes
// 2023-12-31, while its due date of 2024-01-30 stays. A later document is posted on its own date.
TEST_F(SwitchTest, DocumentDatesFollowTheOpeningDate) {
  Json in = input("2024-01-01", "2024-02-29");
  in["history"] = {{{"date", "2024-01-15"}, {"memo", " "}, {"lines", Json::array()}}};
  Json later = document("1", "Asha", "2024-02-10", 700);
  later["dueDate"] = "2024-02-01";  // before its own date: replaced by it
  Json earlier = document("2", "Asha", "2023-11-30", 300);
  earlier["dueDate"] = "2024-01-30";
  in["invoices"] = {later, earlier};
  in["system"] = "sage";
  imported(in);
  EXPECT_EQ(rows_text("SELECT i.number,i.due_date,e.date FROM invoices i JOIN entries e ON "
                      "e.id=i.entry_id ORDER BY i.number"),
            "2024-02-10 2024-02-10 1; 2023-12-31 2024-01-30 2");
}

// The tax id decides before the name does: " a1 23 " is read as A123 and finds c-pin, though the
// names differ. Names match whatever their case, and a customer met again as a supplier becomes
// both. An email or phone that the stored contact lacks is filled in.
TEST_F(SwitchTest, ContactsAreMatchedByPinThenNameAndWidened) {
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO contacts(id,name,kind,tax_id,payment_terms_days,origin) "
                          "VALUES('c-pin','Old Name','customer','A123',0,'manual'),"
                          "('c-odd','Odd Pin','customer','b 77',0,'manual'),"
                          "('c-cust','Baraka Traders','customer',NULL,0,'manual')"));
  Json in = input();
  // The second record finds no match, because the stored "b 77" differs from B77 as text. It is
  // the one contact added, and c-odd stays as it was.
  in["contacts"] = {
      {{"side", "customer"}, {"name", "New Name"}, {"taxId", " a1 23 "}, {"email", "x@y.co"}},
      {{"side", "customer"}, {"name", "Someone"}, {"taxId", "B77"}},
      {{"side", "supplier"}, {"name", "BARAKA traders"}, {"phone", "0700"}}};
  const Json result = imported(in);
  EXPECT_EQ(result["contacts"],
            Json({{"added", 1}, {"already", 0}, {"changed", 0}, {"matched", 2}}));
  EXPECT_EQ(
      rows_text("SELECT id,kind,tax_id,email,phone FROM contacts WHERE id LIKE 'c-%' ORDER BY "
                "rowid"),
      "x@y.co c-pin customer null A123; null c-odd customer null b 77; null c-cust both 0700 "
      "null");
  EXPECT_EQ(count("SELECT count(*) FROM contacts WHERE tax_id='B77'"), 1);
  // The same contact twice in one input: the second record breaks the hash's
  // uniqueness and nothing of the import is kept.
  Json twice = input();
  twice["contacts"] = {{{"side", "customer"}, {"name", "Zawadi  Ltd"}},
                       {{"side", "customer"}, {"name", "zawadi ltd"}}};
  // Any refusal passes here, since the wording is not what matters. The count after it shows that
  // the first of the two records was not kept either.
  EXPECT_NE(refusal("importSwitch", {twice}), "answered");
  EXPECT_EQ(count("SELECT count(*) FROM contacts WHERE name LIKE 'zawadi%'"), 0);
}

TEST_F(SwitchTest, HistoryJournalsArePostedOnceAndCountedIntoTheOpening) {
  Json in = input("2024-01-01", "2024-02-29");
  in["system"] = "sage";
  in["balances"] = {balance("c", "1000", "Cash", 8'000), balance("k", "3000", "Capital", -5'000),
                    balance("s", "4000", "Sales", -3'000)};
  // Only the first of these journals has anything to post. Its zero line is dropped, which leaves
  // two of three, and a journal with no lines or only zeros is neither posted nor counted as
  // added.
  in["history"] = {{{"date", "2024-01-10"},
                    {"memo", "  "},
                    {"lines",
                     {{{"accountId", account("1000")}, {"amount", 3'000}},
                      {{"accountId", account("6100")}, {"amount", 0}},
                      {{"accountId", account("4000")}, {"amount", -3'000}}}}},
                   {{"date", "2024-01-11"}, {"memo", "Nothing"}, {"lines", Json::array()}},
                   {{"date", "2024-01-12"},
                    {"memo", "Zeros"},
                    {"lines", {{{"accountId", account("1000")}, {"amount", 0}}}}}};
  const Json first = imported(in);
  EXPECT_EQ(first["journals"]["added"], 1);
  // The memo was blank, so the entry gets one naming the system the books came from.
  EXPECT_EQ(rows_text("SELECT date,memo,source,source_ref FROM entries WHERE source='import'"),
            "2024-01-10 History from Sage import switch");
  EXPECT_EQ(count("SELECT count(*) FROM entry_lines l JOIN entries e ON e.id=l.entry_id WHERE "
                  "e.source='import'"),
            2);
  // The opening on the day before the switch takes the balances less the history.
  EXPECT_EQ(rows_text("SELECT date FROM entries WHERE source='opening'"), "2023-12-31");
  // Cash is 8,000 less the 3,000 in the history, so 5,000. Sales of -3,000 less the same -3,000
  // leaves nothing, so 4000 is absent here. With the journal posted in January, the February
  // figures are again those given as input.
  EXPECT_EQ(trial_balance("2023-12-31"),
            (std::map<std::string, std::int64_t>{{"1000", 5'000}, {"3000", -5'000}}));
  EXPECT_EQ(trial_balance("2024-02-29"), (std::map<std::string, std::int64_t>{
                                             {"1000", 8'000}, {"3000", -5'000}, {"4000", -3'000}}));
  // A zero line added makes the journal new (and the opening due again).
  in["history"][1]["lines"] = {{{"accountId", account("1000")}, {"amount", 0}}};
  // The first import left an opening in the books, so this one needs leave to replace it.
  in["replaceOpening"] = true;
  const Json second = imported(in);
  // The added line is zero, so there is still nothing to post for that journal. The one counted as
  // already there is the journal posted by the first import.
  EXPECT_EQ(second["journals"],
            Json({{"added", 0}, {"already", 1}, {"changed", 0}, {"matched", 0}}));
  EXPECT_EQ(second["opening"], "posted");
  EXPECT_EQ(second["replacedOpening"], 1);
}

// The unpaid invoice of 30,000 accounts for the debtors and for the balance against them on 3900,
// so no line remains for an opening entry. The opening still counts as posted, with a null entry
// id.
TEST_F(SwitchTest, AnOpeningThatNeedsNoEntryIsStillRecorded) {
  Json in = input();
  in["balances"] = {balance("r", "1100", "Debtors", 30'000),
                    balance("o", "3900", "Opening", -30'000)};
  in["invoices"] = {document("9", "Asha", "2024-01-02", 30'000)};
  const Json first = imported(in);
  EXPECT_EQ(first["opening"], "posted");
  EXPECT_EQ(first["openingEntryId"], nullptr);
  // With no entry to point to, the record names the run itself as its target. The same input sent
  // again is then answered with already.
  EXPECT_EQ(rows_text("SELECT target_id=run_id FROM switch_records WHERE kind='opening'"), "1");
  EXPECT_EQ(imported(in)["opening"], "already");
  // An input with nothing in it writes no run and names the newest.
  const Json empty = imported(input());
  EXPECT_EQ(empty["opening"], "none");
  EXPECT_EQ(empty["runId"], first["runId"]);
  EXPECT_EQ(count("SELECT count(*) FROM switch_runs"), 1);
}

// An opening entry already in the books stops the import until replaceOpening is set, so that the
// balances are not counted twice.
TEST_F(SwitchTest, ExistingOpeningBalancesAreRefusedOrReplaced) {
  EntryDraft draft;
  draft.date = "2023-12-31";
  draft.memo = "Typed in";
  draft.source = core::EntrySource::Opening;
  draft.lines = {core::JournalLine{account("1000"), 900, std::nullopt, std::nullopt, {}},
                 core::JournalLine{account("3000"), -900, std::nullopt, std::nullopt, {}}};
  // This entry goes straight into the journal, as one typed in by hand would, and not through an
  // import.
  ASSERT_TRUE(post_entry(books(), draft));
  Json in = input();
  in["balances"] = {balance("c", "1000", "Cash", 1'000), balance("k", "3000", "Capital", -1'000)};
  EXPECT_EQ(refusal("importSwitch", {in}),
            "INVALID_INPUT: Your books already have opening balances dated 2023-12-31. Choose to "
            "replace them, then bring your books across");
  in["replaceOpening"] = true;
  const Json result = imported(in);
  EXPECT_EQ(result["replacedOpening"], 1);
  // Cash stands at 1,000 and not 1,900, so the 900 typed in earlier no longer counts.
  EXPECT_EQ(trial_balance("2024-01-31"),
            (std::map<std::string, std::int64_t>{{"1000", 1'000}, {"3000", -1'000}}));
  const Json status = ok("switchStatus", {});
  // Only the opening now in force is listed; the one it replaced is gone from the status.
  ASSERT_EQ(status["opening"].size(), 1u);
  EXPECT_TRUE(status["opening"][0]["broughtAcross"]);
  EXPECT_EQ(status["opening"][0]["memo"], "Balances brought across from QuickBooks Online");
}

}  // namespace
}  // namespace tavoro::db
