/*
 * Exercises the switch import end to end: a test builds a JSON input, imports it, then reads the
 * books back through SQL, the trial balance and the reconciliation. One consistent set of old shop
 * books is shared by the first three tests, so its figures return as expected totals in each of
 * them. The remaining tests start from the bare input and make small changes to it, pinning what
 * is refused, in which words and in which order. Account balances are whole cents, debits positive
 * and credits negative, so a trial balance that balances sums to zero.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/switching/switching.hpp"
#include "db/switching/testing/switch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::SwitchTest;

// The old books of a small shop: a trial balance that balances, two customers
// owing on open invoices and a supplier owed on an open bill.
class SwitchRoadTest : public SwitchTest {
 public:
  // Builds a fresh copy on each call, so a test may alter its copy without touching the next one.
  // The figures depend on each other: the open invoices add up to the receivables balance and the
  // open bill equals the payables balance. Changing one of them alone would change the notes and
  // totals the tests expect.
  Json shop() {
    Json in = input();
    in["sourceCompany"] = "Duka Bora Ltd";
    // Debits are 100,000 + 50,000 + 30,000 = 180,000, and the rest comes to -180,000. Two old
    // accounts go into the new 4000, -50,001 and 1, so that account must end at -50,000 with two
    // sources behind it.
    in["balances"] = {balance("a1", "1000", "Cash", 100'000),
                      balance("a2", "1020", "Bank", 50'000),
                      balance("a3", "1100", "Accounts Receivable", 30'000),
                      balance("a4", "2000", "Accounts Payable", -20'000),
                      balance("a5", "3000", "Owner's equity", -110'000),
                      balance("a6", "4000", "Sales", -50'001),
                      balance("a7", "4000", "Other income", 1)};
    // The untidy values are deliberate test data: a double space in a name, a tax id with spaces
    // and small letters, and an e-mail that is none. The supplier has no tax id or phone at all,
    // which covers members that are left out.
    in["contacts"] = {
        {{"side", "customer"},
         {"name", "Wanjiru  Stores"},
         {"taxId", " p051 234x "},
         {"email", "not an address"},
         {"phone", "0712 000 111"}},
        {{"side", "supplier"}, {"name", "Mama Mboga"}, {"email", "mboga@example.com"}}};
    // The first invoice has 20,000 still open out of 25,000, and spells its customer in small
    // letters with a single space, so it has to find the contact above despite the difference. The
    // second names a customer who is not in the contact list. Open amounts are 20,000 + 10,000 =
    // 30,000, the receivables balance.
    in["invoices"] = {document("1001", "wanjiru stores", "2024-01-10", 20'000, 25'000),
                      document("1002", "Baraka Ltd", "2023-12-20", 10'000)};
    in["bills"] = {document("INV-77", "Mama Mboga", "2024-01-15", 20'000)};
    return in;
  }
};

TEST_F(SwitchRoadTest, BringsTheOldBooksAcrossAccountByAccount) {
  const Json result = imported(shop());
  // Two are counted although three contacts exist afterwards: the customer known only from invoice
  // 1002 is created along the way and does not enter this count.
  EXPECT_EQ(result["contacts"],
            Json({{"added", 2}, {"already", 0}, {"changed", 0}, {"matched", 0}}));
  EXPECT_EQ(result["invoices"]["added"], 2);
  EXPECT_EQ(result["bills"]["added"], 1);
  EXPECT_EQ(result["opening"], "posted");
  EXPECT_EQ(result["replacedOpening"], 0);

  // The new trial balance on the day of the old balances is the old one, and
  // the opening-balances account nets to nothing.
  EXPECT_EQ(trial_balance("2024-01-31"), (std::map<std::string, std::int64_t>{{"1000", 100'000},
                                                                              {"1020", 50'000},
                                                                              {"1100", 30'000},
                                                                              {"2000", -20'000},
                                                                              {"3000", -110'000},
                                                                              {"4000", -50'000}}));
  EXPECT_EQ(rows_text("SELECT date,source,source_ref FROM entries WHERE source='opening'"),
            "2024-01-31 opening switch");
  // The books start on the day after the balances, 2024-01-31 plus one day.
  EXPECT_EQ(ok("switchStatus", {})["startDate"], "2024-02-01");

  // The contact's tax id is kept as a pin, the bad e-mail dropped; the
  // invoices keep their numbers and the bill takes the book's own.
  EXPECT_EQ(rows_text("SELECT name,kind,tax_id,email FROM contacts ORDER BY rowid"),
            "null customer Wanjiru  Stores P051234X; mboga@example.com supplier Mama Mboga null; "
            "null customer Baraka Ltd null");
  // (Columns come in name order.)
  EXPECT_EQ(
      rows_text("SELECT number,status,total,issue_date,due_date FROM invoices ORDER BY number"),
      "2024-01-10 2024-01-10 1001 issued 20000; 2023-12-20 2023-12-20 1002 issued 10000");
  // The invoice total above is the open 20,000, not the original 25,000. The original survives
  // only in this note, as 250.00.
  EXPECT_EQ(rows_text("SELECT notes FROM invoices WHERE number='1001'"),
            "Brought across from QuickBooks Online with your books starting 2024-02-01. What was "
            "still open then; the original amount was 250.00.");
  // Columns again come in name order: number, status, supplier_number, total. The old number
  // INV-77 becomes the supplier's number, while BILL-0001 comes from the book's own series.
  EXPECT_EQ(rows_text("SELECT b.number,b.supplier_number,b.status,b.total FROM bills b"),
            "BILL-0001 open INV-77 20000");
  // An invoice dated before the opening date is posted on the opening date.
  EXPECT_EQ(rows_text("SELECT e.date FROM invoices i JOIN entries e ON e.id=i.entry_id "
                      "ORDER BY i.number"),
            "2024-01-31; 2024-01-31");

  // What came across can be collected and paid.
  const std::string invoice_id = rows_text("SELECT id FROM invoices WHERE number='1001'");
  // Paying 20,000 settles the invoice in full because that is the total it was brought across
  // with. Against the original 25,000 it would stay partly open, and the status check below would
  // fail.
  ok("recordInvoicePayment",
     {invoice_id,
      {{"date", "2024-02-10"}, {"moneyAccountId", account("1020")}, {"amount", 20'000}}});
  const std::string bill_id = rows_text("SELECT id FROM bills");
  const std::string supplier = rows_text("SELECT contact_id FROM bills");
  ok("recordBillPayment", {{{"contactId", supplier},
                            {"date", "2024-02-12"},
                            {"moneyAccountId", account("1020")},
                            {"amount", 20'000},
                            {"allocations", {{{"billId", bill_id}, {"amount", 20'000}}}}}});
  EXPECT_EQ(rows_text("SELECT status FROM invoices WHERE number='1001'"), "paid");
  EXPECT_EQ(ok("agedPayables", {{{"asAt", "2024-02-29"}}})["outstanding"], 0);
  // The bank starts at 50,000, gains the customer's 20,000 and loses the supplier's 20,000.
  EXPECT_EQ(trial_balance("2024-02-29")["1020"], 50'000 + 20'000 - 20'000);
  EXPECT_EQ(ok("switchDocument", {invoice_id})["system"], "quickbooks");
}

TEST_F(SwitchRoadTest, TheSameFilesTwiceAddNothing) {
  const Json first = imported(shop());
  // Counting entries before the second import also catches an opening that is reversed and posted
  // again: the balances would look the same, but the count would rise.
  const std::int64_t entries = count("SELECT count(*) FROM entries");
  const Json second = imported(shop());
  // The same run id comes back, which is why switch_runs still holds a single row below.
  EXPECT_EQ(second["runId"], first["runId"]);
  EXPECT_EQ(second["contacts"]["already"], 2);
  EXPECT_EQ(second["invoices"]["already"], 2);
  EXPECT_EQ(second["bills"]["already"], 1);
  EXPECT_EQ(second["opening"], "already");
  EXPECT_EQ(second["openingEntryId"], nullptr);
  EXPECT_EQ(count("SELECT count(*) FROM entries"), entries);
  EXPECT_EQ(count("SELECT count(*) FROM switch_runs"), 1);
  // Two contacts from the list and one created from invoice 1002. A fourth would mean that a name
  // failed to match on the second pass.
  EXPECT_EQ(count("SELECT count(*) FROM contacts"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM invoices") + count("SELECT count(*) FROM bills"), 3);
  EXPECT_EQ(trial_balance("2024-01-31")["1100"], 30'000);

  // A document brought across before whose open amount now differs is counted
  // as changed and left as it was; the opening is due again.
  Json changed = shop();
  // Only invoice 1001 differs now, 15,000 against the 20,000 brought across, so it is counted as
  // changed while 1002 is counted as already there.
  changed["invoices"][0]["outstanding"] = 15'000;
  // Asks for the opening entry to be replaced; the plain repeat above left it alone and reported
  // it as already there.
  changed["replaceOpening"] = true;
  const Json third = imported(changed);
  EXPECT_EQ(third["invoices"],
            Json({{"added", 0}, {"already", 1}, {"changed", 1}, {"matched", 0}}));
  EXPECT_EQ(third["replacedOpening"], 1);
  EXPECT_EQ(rows_text("SELECT total FROM invoices WHERE number='1001'"), "20000");
}

TEST_F(SwitchRoadTest, TheReconciliationAndTheSignOffSheetAgree) {
  const Json result = imported(shop());
  const Json report = ok("switchReconciliation", {});
  EXPECT_EQ(report["runId"], result["runId"]);
  EXPECT_TRUE(report["matches"]);
  // Debits and credits are added up from the net of each new account, not from each old row. The
  // old row of 1 on account 4000 is netted against -50,001 first, so debits are 180,000 and not
  // 180,001.
  EXPECT_EQ(report["sourceDebits"], 180'000);
  EXPECT_EQ(report["tavoroDebits"], 180'000);
  EXPECT_EQ(report["sourceCredits"], 180'000);
  for (const Json& line : report["lines"]) EXPECT_EQ(line["state"], "matches") << line;
  // Lines are sorted by account code, so index 5 is the sixth code, 4000, after 1000, 1020, 1100,
  // 2000 and 3000.
  const Json& sales = report["lines"][5];
  EXPECT_EQ(sales["code"], "4000");
  EXPECT_EQ(sales["sources"].size(), 2);
  EXPECT_EQ(sales["sourceAmount"], -50'000);
  EXPECT_EQ(report["receivables"]["note"], "Open documents match, and match the ledger");
  // Payables are shown as a positive amount owed, although the account itself stands at -20,000.
  EXPECT_EQ(report["payables"]["tavoroDocuments"], 20'000);
  EXPECT_EQ(report["hash"].get<std::string>().size(), 64u);
  // Asking for the run by its id must give the same figures as asking for the latest one, and the
  // hash compares all of them at once.
  EXPECT_EQ(ok("switchReconciliation", {result["runId"]})["hash"], report["hash"]);

  const Json file = ok("switchReconciliationPdf", {nullptr});
  EXPECT_EQ(file["name"], "books-brought-across-2024-01-31.pdf");
  EXPECT_EQ(file["mime"], "application/pdf");
  std::string bytes;
  // The file arrives as a JSON array of byte values. Appending them one by one keeps zero bytes,
  // which a C string would end at.
  for (const Json& byte : file["bytes"]) bytes += static_cast<char>(byte.get<int>());
  // The title heads the first page in bold; the sheet is in 8 pt Courier.
  EXPECT_TRUE(
      bytes.contains("stream\nBT /F2 14 Tf 56 790 Td (Books brought across: check and sign) Tj ET\n"
                     "BT /F1 8 Tf 56 762 Td ("));
  EXPECT_TRUE(bytes.contains("/BaseFont /Courier /Encoding"));
  const std::string path = ::testing::TempDir() + "switch-sheet.pdf";
  {
    // Opened in binary mode so that no newline is translated, and closed at the end of the block
    // so that the whole file is on disk before the next program reads it.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  // pdftotext, with the layout kept, reads back what the sheet printed.
  std::string text;
  {
    // Needs pdftotext on the machine; without it the shell returns a failure and the pclose check
    // stops the test. The single quotes keep a path with spaces in one piece.
    std::FILE* pipe = ::popen(("pdftotext -layout '" + path + "' -").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0);
  }
  EXPECT_NE(text.find("Brought across from: QuickBooks Online (Duka Bora Ltd)"), std::string::npos);
  EXPECT_NE(text.find("Balances at the end of 31 Jan 2024. First day in Tavoro: 1 Feb 2024."),
            std::string::npos);
  // The sheet heads the line with the new account's name, while the old names appear in the "from"
  // lines below it.
  EXPECT_NE(text.find("1100 Receivables"), std::string::npos);
  EXPECT_NE(text.find("from 4000 Other income"), std::string::npos);
  EXPECT_NE(text.find("1,000.00"), std::string::npos);
  EXPECT_NE(text.find("Every line matches, or differs only by entries made in Tavoro."),
            std::string::npos);
  // The 64 characters have to be printed in one piece; a line break inside them would make this
  // search fail.
  EXPECT_NE(text.find(report["hash"].get<std::string>()), std::string::npos);
  EXPECT_NE(text.find("Checked by:"), std::string::npos);
}

TEST_F(SwitchTest, ATrialBalanceOffByOneCentLandsOnTheOpeningAccountAndIsShownAsSuch) {
  // Debits exceed credits by one: 10,001 - 10,000 = 1. The opening account therefore takes -1, and
  // only the old system's own error explains it.
  Json in = input();
  in["balances"] = {balance("a", "1000", "Cash", 10'001), balance("b", "3000", "Capital", -10'000)};
  imported(in);
  // The entry itself balances to the cent: the cent sits on opening balances.
  EXPECT_EQ(trial_balance("2024-01-31"), (std::map<std::string, std::int64_t>{
                                             {"1000", 10'001}, {"3000", -10'000}, {"3900", -1}}));
  const Json report = ok("switchReconciliation", {});
  // A known cause does not spoil the match; just an unexplained line does.
  EXPECT_TRUE(report["matches"]);
  const Json& opening = report["lines"][2];
  EXPECT_EQ(opening["code"], "3900");
  EXPECT_EQ(opening["state"], "sourceImbalance");
  EXPECT_EQ(opening["note"],
            "The old trial balance's debits and credits differ by 0.01; the difference sits here");
}

TEST_F(SwitchTest, RefusesAnInputBeforeWritingAnything) {
  // Applies one change to a fresh input, so the cases cannot affect each other.
  const auto with = [&](auto change) {
    Json in = input();
    change(in);
    return in;
  };
  // One cent out on purpose, 100,000 - 99,999 = 1. The date case further down reuses it, which
  // shows that the date is checked before the sum.
  const Json history = {{"date", "2024-02-15"},
                        {"memo", "February"},
                        {"lines",
                         {{{"accountId", account("1000")}, {"amount", 100'000}},
                          {{"accountId", account("4000")}, {"amount", -99'999}}}}};
  struct Case {
    const char* name;
    Json input;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"balances before the day before", with([](Json& in) { in["balancesDate"] = "2024-01-30"; }),
       "INVALID_INPUT: The balances must be on or after the day before your first day in Tavoro"},
      {"balances tomorrow", with([&](Json& in) {
         // This input also has no history for balances that lie weeks after the start. The
         // expected message shows that the check for a future day comes before that rule.
         in["switchDate"] = "2024-02-01";
         in["balancesDate"] = "2024-03-02";
         in["history"] = Json::array();
       }),
       "INVALID_INPUT: The balances can't be for a day in the future"},
      {"balances on the switch date without history",
       with([](Json& in) { in["balancesDate"] = "2024-02-01"; }),
       "INVALID_INPUT: Without history, the balances are the day before your first day in Tavoro"},
      {"20,001 contacts", with([](Json& in) {
         // The names are empty on purpose: if rows were checked before they were counted, the
         // refusal would be the one about a missing name.
         in["contacts"] = Json::array();
         for (int i = 0; i < 20'001; ++i)
           in["contacts"].push_back({{"side", "customer"}, {"name", ""}});
       }),
       "INVALID_INPUT: Bring at most 20,000 rows of each kind at a time"},
      {"a balance without a name",
       with([&](Json& in) { in["balances"] = {balance("a", "1000", " ", 1)}; }),
       "INVALID_INPUT: Each balance needs the old account's name"},
      {"a balance of an unknown account", with([&](Json& in) {
         // Starts from a valid row and spoils just the account id, so the name check passes and
         // the account lookup is what refuses.
         in["balances"] = {balance("a", "1000", "Cash", 1)};
         in["balances"][0]["accountId"] = "nope";
       }),
       "INVALID_INPUT: Account not found"},
      {"a contact without a name", with([](Json& in) {
         in["contacts"] = {{{"side", "supplier"}, {"name", "\t"}}};
       }),
       "INVALID_INPUT: Each customer and supplier needs a name"},
      {"a document without a number",
       with([](Json& in) { in["invoices"] = {document(" ", "A", "2024-01-02", 5)}; }),
       "INVALID_INPUT: Each open document needs its number"},
      {"nothing open",
       with([](Json& in) { in["invoices"] = {document("77", "A", "2024-01-02", 0, 5)}; }),
       "INVALID_INPUT: 77 has nothing open"},
      {"a total of nothing", with([](Json& in) {
         // The open amount of 100 is fine here; a total of zero alone is enough for the refusal.
         in["bills"] = {document("78", "A", "2024-01-02", 100)};
         in["bills"][0]["total"] = 0;
       }),
       "INVALID_INPUT: 78 has nothing open"},
      {"a bill after the balances",
       with([](Json& in) { in["bills"] = {document("79", "A", "2024-02-01", 5)}; }),
       "INVALID_INPUT: 79 is dated after the balances. Enter it in Tavoro instead"},
      {"history before the switch date", with([&](Json& in) {
         in["balancesDate"] = "2024-02-29";
         in["history"] = {history};
         in["history"][0]["date"] = "2024-01-31";
       }),
       "INVALID_INPUT: History must fall between your first day in Tavoro and the day of the "
       "balances"},
      {"history a cent out", with([&](Json& in) {
         in["balancesDate"] = "2024-02-29";
         in["history"] = {history};
       }),
       "INVALID_INPUT: The history for 2024-02-15 doesn't balance"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("importSwitch", {c.input}), c.refusal) << c.name;
  }
  // Switched off after the loop because the setting lasts for the rest of the test, and the cases
  // above expect refusals about the content.
  set_module("sales", false);
  EXPECT_EQ(
      refusal("importSwitch",
              {with([](Json& in) { in["invoices"] = {document("80", "A", "2024-01-02", 5)}; })})
          .substr(0, 10),
      "MODULE_OFF");
  // Checked once after all refusals, so a single case that left a run or an entry behind would
  // show here.
  EXPECT_EQ(count("SELECT count(*) FROM switch_runs"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);
}

TEST_F(SwitchTest, ReadsTheInputStrictly) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each takes the input
    // by value and returns its altered copy.
    Json (*change)(Json);
    bool reads;
  };
  static const Case kCases[] = {
      {"all lists empty", [](Json in) { return in; }, true},
      {"sourceCompany null",
       [](Json in) {
         in["sourceCompany"] = nullptr;
         return in;
       },
       true},
      {"no history",
       [](Json in) {
         // An empty history is accepted, as the first case shows, but a missing one is not: the
         // caller has to state that there is none.
         in.erase("history");
         return in;
       },
       false},
      {"an unknown key",
       [](Json in) {
         in["extra"] = 1;
         return in;
       },
       false},
      {"a system in other capitals",
       [](Json in) {
         in["system"] = "QuickBooks";
         return in;
       },
       false},
      {"the desktop system",
       [](Json in) {
         in["system"] = "quickbooksDesktop";
         return in;
       },
       true},
      {"a contact on both sides",
       [](Json in) {
         in["contacts"] = {{{"side", "both"}, {"name", "A"}}};
         return in;
       },
       false},
      // Refused by the shared input check, in its own words.
      {"an amount as text",
       [](Json in) {
         in["balances"] = {
             {{"sourceKey", "k"}, {"sourceName", "n"}, {"accountId", "x"}, {"amount", "1250"}}};
         return in;
       },
       false},
      {"an empty account id",
       [](Json in) {
         in["balances"] = {
             {{"sourceKey", "k"}, {"sourceName", "n"}, {"accountId", ""}, {"amount", 1}}};
         return in;
       },
       false},
      {"a balance as an array",
       [](Json in) {
         // The order is that of the record's field list: key, code, name, account id, amount. The
         // code is null, and the amount is -(2^53 - 1), at the edge of the accepted range.
         in["balances"] = {Json::array({"k", nullptr, "n", "x", -9'007'199'254'740'991})};
         return in;
       },
       true},
  };
  for (const Case& c : kCases) {
    const auto read = read_switch_import_input(c.change(input()));
    EXPECT_EQ(read.has_value(), c.reads) << c.name;
    // An EXPECT does not stop the test, so the test on read guards the call to error() when a bad
    // input was read after all. The string_view makes the name comparison go by content and not by
    // address.
    if (!c.reads && !read && std::string_view(c.name) != "an amount as text") {
      EXPECT_EQ(read.error().message, core::kCheckFields) << c.name;
    }
  }
  // A date that is no calendar day is refused by the shared input check.
  Json bad = input();
  // The text has the shape of a date but February has no 30th day, so a check of the pattern alone
  // would let it through.
  bad["invoices"] = {document("1", "A", "2025-02-30", 5)};
  EXPECT_EQ(refusal("importSwitch", {bad}).substr(0, 12), "INVALID_DATE");
}

}  // namespace
}  // namespace tavoro::db
