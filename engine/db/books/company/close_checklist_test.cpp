/*
 * Runs the closeChecklist and markTaxesReviewed methods against a test book and compares their
 * replies, errors and stored rows. Most cases put rows into the tables with SQL, call a method by
 * name with JSON argument text, then look at the checklist that comes back. The mark cases also
 * count the events and audit rows left behind, since a repeated mark must write nothing. Two cases
 * share the money-account helper, which gives an account the dated activity that brings it into
 * the checklist.
 */
#include "db/books/company/close_checklist.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/books/testing/company_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Builds one entry of the checks array; open is what is left to do, so a done check is expected
// with 0.
Json check(std::string_view kind, bool done, int open) {
  return Json{{"kind", kind}, {"done", done}, {"open", open}};
}

// The book of CompanyTest already holds a company, so a case about its absence has to delete the
// meta row first.
class ChecklistTest : public test_support::CompanyTest {
 protected:
  // The argument text is a JSON array of one string: 2025-03-31 is sent as ["2025-03-31"]. The
  // date is not escaped, so pass plain dates only.
  Json checklist(std::string_view period_end) {
    return ok("closeChecklist", "[\"" + std::string(period_end) + "\"]");
  }
  // Every account made here has type asset, whatever its role, so a case can show that the role
  // decides what counts as a money account. The single account_daily row is its only activity,
  // dated active_on.
  void money_account(std::string_view id, std::string_view code, std::string_view role,
                     std::string_view active_on) {
    exec("INSERT INTO accounts(id,code,name,type,role) VALUES('" + std::string(id) + "','" +
         std::string(code) + "','Acc " + std::string(code) + "','asset','" + std::string(role) +
         "');INSERT INTO account_daily(account_id,date,signed) VALUES('" + std::string(id) + "','" +
         std::string(active_on) + "',100)");
  }
  // Counts the marks of all months and devices, so it tells how many events were written and not
  // what the mark now says.
  std::int64_t marks() {
    return count("SELECT count(*) FROM recon_events WHERE action='close.taxes_reviewed'");
  }
};

// Stock, payroll and reconciled checks are absent, not done, when the book has nothing for them.
// Taxes stay open with 1 until marked. Comparing dumps is stricter than comparing values, as
// nlohmann holds 0 and 0.0 equal though they dump differently.
TEST_F(ChecklistTest, AnEmptyMonthHasOnlyTheInboxAndTheTaxes) {
  const Json list = checklist("2025-03-31");
  const Json expected{{"periodStart", "2025-03-01"},
                      {"periodEnd", "2025-03-31"},
                      {"lockDate", nullptr},
                      {"locked", false},
                      {"toReview", 0},
                      {"accounts", Json::array()},
                      {"stock", nullptr},
                      {"payroll", nullptr},
                      {"vatRegistered", false},
                      {"taxesReviewed", false},
                      {"checks", Json::array({check("inbox", true, 0), check("taxes", false, 1)})}};
  EXPECT_EQ(list.dump(), expected.dump());
}

// The company is removed first, so a date error in the loop proves that the date is checked before
// the company is looked up.
TEST_F(ChecklistTest, APeriodEndMustBeADateBeforeAnythingIsRead) {
  exec("DELETE FROM meta WHERE key='company'");
  const std::string_view date_form = "Enter a valid date in YYYY-MM-DD format";
  for (std::string_view args :
       {R"(["2025-03"])", R"(["2025-0"])", R"(["2025-03-32"])", R"(["2025-02-30"])", R"([""])"}) {
    EXPECT_EQ(refused("closeChecklist", args), core::invalid_input(date_form)) << args;
    // Inserting before the closing bracket turns ["2025-03"] into ["2025-03",true], so both
    // methods are tried with the same bad dates.
    EXPECT_EQ(refused("markTaxesReviewed", std::string(args).insert(args.size() - 1, ",true")),
              core::invalid_input(date_form))
        << args;
  }
  // A null fails as a text argument, before date parsing, and so gets the general message. With a
  // valid date the missing company is at last what is reported.
  EXPECT_EQ(refused("closeChecklist", "[null]"), core::invalid_input(core::kCheckFields));
  EXPECT_EQ(refused("closeChecklist", R"(["2025-03-31"])"), core::invalid_input("No company"));
  EXPECT_EQ(refused("markTaxesReviewed", R"(["2025-03-31", true])"),
            core::invalid_input("No company"));
  // None of the refused calls may leave a mark behind.
  EXPECT_EQ(marks(), 0);
}

// The lock date itself counts as locked: with a lock on 2025-03-31 that period end is locked, and
// 2025-04-01, one day later, is not.
TEST_F(ChecklistTest, TheLockAndTheProfileShowThrough) {
  ok("setLockDate", R"(["2025-03-31"])");
  ok("setBusinessProfile", R"([{"vatRegistered":true}])");
  Json list = checklist("2025-03-31");
  EXPECT_EQ(list["lockDate"], "2025-03-31");
  EXPECT_EQ(list["locked"], true);
  EXPECT_EQ(list["vatRegistered"], true);
  EXPECT_EQ(checklist("2025-04-01")["locked"], false);
}

// Marks belong to the month, so any day of March reads and writes the same one.
TEST_F(ChecklistTest, TaxReviewMarksWriteOnlyChanges) {
  Json list = ok("markTaxesReviewed", R"(["2025-03-31", true])");
  EXPECT_EQ(list["taxesReviewed"], true);
  // Taxes are the last check; the reply is read after the write, so it already shows the new mark.
  EXPECT_EQ(list["checks"].back().dump(), check("taxes", true, 0).dump());
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(last_audit("close.taxes_reviewed"), (Json{{"month", "2025-03"}, {"reviewed", true}}));

  ok("markTaxesReviewed", R"(["2025-03-15", true])");  // same month, same mark
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(checklist("2025-04-30")["taxesReviewed"], false);  // another month

  // Clearing is a change as well: it adds a second event and a second audit row and leaves the
  // first in place. The repeated mark above added neither.
  EXPECT_EQ(ok("markTaxesReviewed", R"(["2025-03-31", false])")["taxesReviewed"], false);
  EXPECT_EQ(marks(), 2);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='close.taxes_reviewed'"), 2);
  EXPECT_EQ(refused("markTaxesReviewed", R"(["2025-03-31", "yes"])"),
            core::invalid_input(core::kCheckFields));
}

TEST_F(ChecklistTest, TheNewestMarkOfAnyDeviceWins) {
  // Marked here in the morning, cleared on another device later in the day.
  host->now = "2025-04-02T08:00:00.000Z";
  // The mark command writes for this device only, so the other device's later event, 17:00 against
  // 08:00, is inserted by SQL.
  ok("markTaxesReviewed", R"(["2025-03-31", true])");
  exec(
      "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) VALUES('r-x',"
      "'zz-other',1,'2025-04-02T17:00:00.000Z','close.taxes_reviewed',"
      "'{\"month\":\"2025-03\",\"reviewed\":false}','p','h')");
  EXPECT_EQ(*read_taxes_reviewed(*ctx, "2025-03"), false);
  // An unreadable detail is no mark.
  exec(
      "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) VALUES('r-y',"
      "'zz-other',2,'2025-04-03T17:00:00.000Z','close.taxes_reviewed','{','p','h')");
  EXPECT_EQ(*read_taxes_reviewed(*ctx, "2025-03"), false);
}

// Two accounts qualify: activity on 2025-03-31 is still inside the period, 2025-04-01 is not, and
// the sales account is left out by its role despite its March activity.
TEST_F(ChecklistTest, MoneyAccountsActiveByThePeriodEnd) {
  money_account("bank", "1010", "bank", "2025-03-10");
  money_account("till", "1000", "cash", "2025-03-31");
  money_account("later", "1020", "mobileMoney", "2025-04-01");
  money_account("sales", "4000", "sales", "2025-03-01");
  const Json list = checklist("2025-03-31");
  ASSERT_EQ(list["accounts"].size(), 2u);
  // Accounts come in code order, not insertion order: 1000 precedes 1010 though it was added
  // second.
  EXPECT_EQ(list["accounts"][0].dump(), (Json{{"accountId", "till"},
                                              {"name", "Acc 1000"},
                                              {"reconciledTo", nullptr},
                                              {"hasStatements", false},
                                              {"done", false}})
                                            .dump());
  EXPECT_EQ(list["accounts"][1]["accountId"], "bank");
  // The reconciled check sits between inbox and taxes, and its open number counts the accounts not
  // done.
  EXPECT_EQ(list["checks"][1].dump(), check("reconciled", false, 2).dump());
}

// Statement lines are the bank domain's own table; no reconciliation stands
// until bank matching lands, so no account is reconciled yet.
TEST_F(ChecklistTest, StatementLinesFillTheInboxAndBringTheirAccounts) {
  // Activity from December still counts for a March close, as an account stays in the list once it
  // has been active.
  money_account("bank", "1010", "bank", "2024-12-01");
  money_account("mpesa", "1030", "mobileMoney", "2024-12-01");
  exec(
      "INSERT INTO accounts(id,code,name,type,role) VALUES('card','1040','Card','asset','bank');"
      "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
      "period_start,period_end,currency,imported_at) SELECT 'st',id,'s.csv','h','2024-01-01',"
      "'2024-01-01','KES','t' FROM accounts WHERE id='card';"
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,status,imported_at) VALUES"
      "('s1','st','f1','csv','card','2025-03-05','x',1,'new','t'),"
      "('s2','st','f2','csv','bank','2025-03-30','x',1,'new','t'),"
      "('s3','st','f3','csv','bank','2025-04-01','x',1,'new','t'),"
      "('s4','st','f4','csv','bank','2025-03-02','x',1,'posted','t');");
  const Json list = checklist("2025-03-31");
  // Only s1 and s2 wait: s3 is dated after the period end and s4 is already posted.
  EXPECT_EQ(list["toReview"], 2);
  // The statement row belongs to the card account, yet the bank account shows statements too,
  // because each line names its own money account.
  ASSERT_EQ(list["accounts"].size(), 3u);
  // The card account is here only through its statement line.
  EXPECT_EQ(list["accounts"][0].dump(), (Json{{"accountId", "bank"},
                                              {"name", "Acc 1010"},
                                              {"reconciledTo", nullptr},
                                              {"hasStatements", true},
                                              {"done", false}})
                                            .dump());
  EXPECT_EQ(list["accounts"][1]["accountId"], "mpesa");
  EXPECT_EQ(list["accounts"][1]["hasStatements"], false);
  EXPECT_EQ(list["accounts"][2]["accountId"], "card");
  EXPECT_EQ(list["accounts"][2]["hasStatements"], true);
  EXPECT_EQ(list["checks"][0].dump(), check("inbox", false, 2).dump());
  // Having statements does not make an account done, so all three remain open.
  EXPECT_EQ(list["checks"][1].dump(), check("reconciled", false, 3).dump());
  EXPECT_EQ(list["stock"], nullptr);
  EXPECT_EQ(list["payroll"], nullptr);
}

}  // namespace
}  // namespace tavoro::db
