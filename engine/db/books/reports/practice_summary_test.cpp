/*
 * Checks the practice summary, the record counts and the receivables reports by sending JSON
 * arguments to named calls and comparing the replies or refusals. Journal entries are made through
 * the fixture's book helper, while statement lines, attachments, match groups and filings are
 * inserted with SQL to reach states directly. GoogleTest builds a new fixture object for each
 * test, and within a test the steps build on one another in the same book. The dates are chosen
 * around month ends, lock days and due days, where an answer changes from one day to the next.
 */
#include "db/books/reports/practice_summary.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class PracticeSummaryTest : public test_support::ReportsTest {
 public:
  // The base set-up runs first because set_company needs the book it prepares.
  void SetUp() override {
    ReportsTest::SetUp();
    set_company("2024-01-01");
  }

  // The date is pasted into the JSON unescaped, so bad dates reach the call's own argument checks
  // just as written.
  Json summary(std::string_view period_end) {
    return reply("practiceSummary", R"([{"periodEnd":")" + std::string(period_end) + R"("}])");
  }

  // The parent statement s-1 is inserted on the first call and ignored on later ones, so all lines
  // share it. The id doubles as the fingerprint, so each line needs its own id. Every line is on
  // the bank account with an amount of 100.
  void statement_line(std::string_view id, std::string_view date, std::string_view status = "new") {
    exec(
        "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
        "period_start,period_end,currency,imported_at) SELECT 's-1',id,'s.csv','h','2024-01-01',"
        "'2024-01-01','KES','t' FROM accounts WHERE id='bank';"
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,imported_at) VALUES('" +
        std::string(id) + "','s-1','" + std::string(id) + "','csv','bank','" + std::string(date) +
        "','Line',100,'" + std::string(status) + "','t')");
  }
};

TEST_F(PracticeSummaryTest, ThePeriodMustEndAMonth) {
  const Json summer = summary("2026-02-28");
  EXPECT_EQ(summer["companyName"], "Duka");
  EXPECT_EQ(summer["periodEnd"], "2026-02-28");
  // Today is 2024-03-01, so this also shows that a month still to come can be summarised.
  EXPECT_EQ(summer["today"], "2024-03-01");
  EXPECT_EQ(summer["startDate"], "2024-01-01");
  EXPECT_EQ(summer["vatRegistered"], false);
  EXPECT_EQ(summary("2028-02-29")["locked"], false);
  // 2028 is a leap year, so February 28 is not its month's end; 2024-01-01 fails because a first
  // day is not a last one.
  for (const char* end : {"2026-02-27", "2028-02-28", "2024-01-01"}) {
    EXPECT_EQ(
        refusal("practiceSummary", R"([{"periodEnd":")" + std::string(end) + R"("}])").message,
        "periodEnd must be the last day of a month")
        << end;
  }
  // A date that does not exist is stopped by the field check, with another message than a real
  // date in mid-month. An unknown member gets the same refusal.
  EXPECT_EQ(refusal("practiceSummary", R"([{"periodEnd":"2026-02-30"}])").message,
            core::kCheckFields);
  EXPECT_EQ(refusal("practiceSummary", R"([{"periodEnd":"2026-02-28","x":1}])").message,
            core::kCheckFields);
}

TEST_F(PracticeSummaryTest, TheLockCoversTheMonthFromItsLastDay) {
  // One day short of the month's end leaves the month open; moving the lock by that day closes it.
  lock_books("2024-01-30");
  EXPECT_EQ(summary("2024-01-31")["locked"], false);
  lock_books("2024-01-31");
  const Json locked = summary("2024-01-31");
  EXPECT_EQ(locked["locked"], true);
  EXPECT_EQ(locked["lockDate"], "2024-01-31");
}

TEST_F(PracticeSummaryTest, SectionsAMemberMayNotSeeAreNull) {
  // Calls made after this run with the member's grants. The second member below holds the opposite
  // set, so each section is seen both shown and hidden.
  ctx->session_actor = test_support::member_actor({"reports.view", "sales.view"});
  const Json summary_json = summary("2024-01-31");
  EXPECT_EQ(summary_json["companyName"], "Duka");
  for (const char* hidden : {"bank", "paye", "filed", "taxesReviewed"}) {
    EXPECT_EQ(summary_json[hidden], nullptr) << hidden;
  }
  EXPECT_EQ(summary_json["etims"],
            core::parse_json(R"({"total":0,"waiting":0,"failed":0,"oldestWaiting":null})"));
  ctx->session_actor = test_support::member_actor({"reports.view", "money.view", "tax.view"});
  const Json other = summary("2024-01-31");
  EXPECT_EQ(other["etims"], nullptr);
  // False rather than null shows that the review state was really read for this member.
  EXPECT_EQ(other["taxesReviewed"], false);
  EXPECT_EQ(other["paye"], core::parse_json(R"({"hasPayroll":false,"owed":0,"dueDate":null,
                                           "period":null,"periodRunPosted":false})"));
}

TEST_F(PracticeSummaryTest, BankWorkLeftForTheMonth) {
  statement_line("sl-1", "2024-01-05");
  statement_line("sl-2", "2024-01-20", "posted");
  statement_line("sl-3", "2024-02-03");  // after the month: in the inbox only
  // Were this ignored line counted, the bank's statement range would run to March 30. It ends on
  // February 3 instead, and the month's end cuts it to January 31.
  statement_line("sl-4", "2024-03-30", "ignored");
  book("2024-01-04", {{"bank", 10}, {"sales", -10}});  // before the first statement line
  book("2024-01-06", {{"bank", 20}, {"sales", -20}});
  book("2024-01-07", {{"bank", 30}, {"sales", -30}});
  book("2024-01-08", {{"cash", 30}, {"sales", -30}});  // no statements for cash
  // Counts twice: as a bank line left to match, beside the 20 and the 30, which makes bookLines 3,
  // and as the one expense without a receipt.
  book("2024-01-09", {{"rent", 40}, {"bank", -40}});
  // Also rent, but the attachment below clears it from missingReceipts, and its cash side has no
  // statements to match.
  const std::string receipted = book("2024-01-10", {{"rent", 50}, {"cash", -50}});
  exec("INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES('a-1','" + receipted +
       "','image/png',x'00','t')");
  // Every bank line inside the statements' dates is left to match until a
  // confirmed group clears it; a released group clears nothing.
  EXPECT_EQ(summary("2024-01-31")["bank"],
            core::parse_json(R"({"statementLines":1,"bookLines":3,"oldest":"2024-01-05",
                            "reviewInbox":2,"missingReceipts":1})"));
  const std::string matched = book("2024-01-11", {{"bank", 100}, {"sales", -100}});
  const std::string released = book("2024-01-12", {{"bank", 100}, {"sales", -100}});
  exec(
      "INSERT INTO match_groups(id,kind,status,method,created_by,created_at) VALUES"
      "('g-1','entry','confirmed','manual','d','t'),('g-2','entry','unmatched','manual','d','t');"
      "INSERT INTO match_items(id,group_id,statement_line_id,entry_id,line_no,amount) VALUES"
      "('m-1','g-1','sl-2',NULL,NULL,100),('m-2','g-1',NULL,'" +
      matched + "',1,100),('m-3','g-2',NULL,'" + released + "',1,100)");
  // Three lines were left, two were added and the confirmed one drops out: 3 + 2 - 1 = 4. It also
  // shows that the null pair of m-1 stays out of the matched list, since it would bring the count
  // to 0.
  EXPECT_EQ(summary("2024-01-31")["bank"]["bookLines"], 4);
}

// The outbox stays empty and no pay run is posted until eTIMS records and pay
// runs land; the filings are the book's own.
TEST_F(PracticeSummaryTest, FiscalOutboxFilingsAndPayRuns) {
  // The filings flagged sandbox are left out: January's vat3 appears once and December's not at
  // all. The paye filing does not make hasPayroll true, as filings and pay runs are read
  // separately.
  exec(
      R"(INSERT INTO meta(key,value) VALUES('kra.filings','[{"workingId":"vat3","period":"2024-01"},)"
      R"({"workingId":"vat3","period":"2024-01","sandbox":true},)"
      R"({"workingId":"vat3","period":"2023-12","sandbox":true},)"
      R"({"workingId":"paye","period":"2024-01"}]'))");
  const Json result = summary("2024-01-31");
  EXPECT_EQ(result["etims"],
            core::parse_json(R"({"total":0,"waiting":0,"failed":0,"oldestWaiting":null})"));
  EXPECT_EQ(result["filed"], core::parse_json(R"([{"workingId":"vat3","period":"2024-01"},
                                             {"workingId":"paye","period":"2024-01"}])"));
  EXPECT_EQ(result["paye"], core::parse_json(R"({"hasPayroll":false,"owed":0,"dueDate":null,
                                            "period":null,"periodRunPosted":false})"));
}

TEST_F(PracticeSummaryTest, ABookWithoutCompanyHasNoSummary) {
  exec("DELETE FROM meta WHERE key='company'");
  // The date is a valid month end, so the missing company is the only ground for refusal.
  EXPECT_EQ(refusal("practiceSummary", R"([{"periodEnd":"2024-01-31"}])").message, "No company");
}

// Derives from the summary's fixture to reuse its company and statement_line.
class BookCountsTest : public PracticeSummaryTest {};

// A book with money received from a customer but no invoice, payment, credit
// note or contact record.
class WithoutSalesDocumentsTest : public test_support::ReportsTest {};

TEST_F(WithoutSalesDocumentsTest, ReportsAnswerWhatTheJournalHolds) {
  // Credits the receivable account for customer c-1 with no invoice to set it against, so the
  // summary below shows nothing outstanding and a credit of 0 - (-50) = 50.
  book("2024-02-01", {{"bank", 50}, {"ar", -50, {}, "c-1"}});
  EXPECT_EQ(reply("counts", R"([{"today":"2024-03-01"}])"),
            core::parse_json(R"({"entries":1,"pendingStatementLines":0,"unpaidInvoices":0,
                            "overdueInvoices":0})"));
  EXPECT_EQ(reply("agedReceivables", R"([{"asAt":"2024-03-01"}])")["customers"], Json::array());
  const Json summary = reply("receivablesSummary", R"([{"asAt":"2024-03-01","dueWithinDays":7}])");
  EXPECT_EQ(summary["outstanding"], 0);
  EXPECT_EQ(summary["credit"], 50);
  // The supplier s-1 exists only as an id on a journal line, and aged payables refuses the book
  // for want of the contact record.
  book("2024-02-02", {{"capital", 80}, {"ap", -80, {}, "s-1"}});
  EXPECT_EQ(refusal("agedPayables", R"([{"asAt":"2024-03-01"}])").message, "Contact not found");
}

TEST_F(BookCountsTest, CountsRowsPresentInTheBook) {
  EXPECT_EQ(reply("counts", "[]"), core::parse_json(R"({"entries":0,"pendingStatementLines":0,
                                                   "unpaidInvoices":0,"overdueInvoices":0})"));
  // The entry and its reversal both stay in the journal, so the count is 2, not 0.
  reverse(book("2024-02-01", {{"cash", 10}, {"sales", -10}}), "2024-02-02");
  statement_line("sl-1", "2024-02-05");
  statement_line("sl-2", "2024-02-06", "posted");
  statement_line("sl-3", "2024-02-07", "ignored");
  EXPECT_EQ(reply("counts", "[]"), core::parse_json(R"({"entries":2,"pendingStatementLines":1,
                                                   "unpaidInvoices":0,"overdueInvoices":0})"));
  // An issued invoice due 2024-03-01 is unpaid, and overdue from the day after.
  exec("UPDATE accounts SET role='sales' WHERE id='sales'");
  // The assertion stops the test here if no invoice is made, because the counts below depend on
  // it. Issuing it adds one journal entry, taking the count from 2 to 3.
  ASSERT_TRUE(call("createInvoice", R"([{"customerName":"Kamau Stores","issueDate":"2024-02-01",
    "dueDate":"2024-03-01","lines":[{"description":"Tea","quantity":1,"unitPrice":500,
    "taxRateBps":0}]}])"));
  EXPECT_EQ(reply("counts", R"([{"today":"2024-03-01"}])"),
            core::parse_json(R"({"entries":3,"pendingStatementLines":1,"unpaidInvoices":1,
                            "overdueInvoices":0})"));
  EXPECT_EQ(reply("counts", R"([{"today":"2024-03-02"}])")["overdueInvoices"], 1);
  // Here an impossible date has its own error code, unlike the practice summary's field check.
  EXPECT_EQ(refusal("counts", R"([{"today":"2024-02-30"}])").code, "INVALID_DATE");
  EXPECT_EQ(refusal("counts", R"([{"day":"2024-02-01"}])").message, core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
