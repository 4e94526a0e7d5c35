/*
 * Exercises the settlePayroll and undoPayrollPayment commands against a payroll run that SetUp has
 * already recorded, so liabilities are outstanding before a test begins. SetUp also inserts one
 * KES statement for April 2026, to which tests add lines as they need them. A helper builds a
 * complete command argument and lets a test override single keys, while expected sums come from
 * the run's own totals rather than fixed figures. Outcomes are checked through the command's
 * result, account balances and direct SQL on payments, entries, statement lines and the audit log.
 */
#include "db/payroll/payments/payroll_settlement.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/payroll/testing/recorded_runs.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Two refusal cases share this text. Its date is the pay date of the run made in SetUp, so a
// change to that run's default pay date must change this string too.
constexpr std::string_view kSettledBeforePosting =
    "INVALID_INPUT: Date this payment on or after 27 Mar 2026, the pay date of March 2026";

class SettlementTest : public test_support::RecordedRunTest {
 public:
  // The run is kept as the snapshot record returned. Later payments do not alter it, so totals and
  // lines read from it stay the amounts owed before any settlement.
  void SetUp() override {
    RecordedRunTest::SetUp();
    run_id = create_run();
    run = record(run_id);
    exec(
        "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
        "period_end,currency,imported_at) VALUES('s-1','" +
        account("1020") + "','april.csv','h','2026-04-01','2026-04-30','KES','" +
        std::string(test_support::kFixedNow) + "')");
  }

  // The id also serves as the fingerprint, so give each line its own. A negative amount is money
  // paid out, and the fixed date lies inside the period of statement s-1.
  std::string statement_line(std::string id, core::Amount amount, std::string status = "new") {
    exec(
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,imported_at) VALUES('" +
        id + "','s-1','" + id + "','csv','" + account("1020") + "','2026-04-09','KRA'," +
        std::to_string(amount) + ",'" + status + "','" + std::string(test_support::kFixedNow) +
        "')");
    return id;
  }

  // Spells out each key of the command, with null for a choice left open. The default date, 9
  // April, falls after the March pay date, so a test has to override it to be refused for paying
  // too early.
  Json settle(Json payee, Json extra = Json::object()) {
    Json input{{"runId", nullptr},
               {"period", nullptr},
               {"payee", std::move(payee)},
               {"amount", nullptr},
               {"moneyAccountId", account("1020")},
               {"date", "2026-04-09"},
               {"note", nullptr},
               {"statementLineId", nullptr}};
    // Assignment replaces a default or adds a new key. A null here clears the default account or
    // date, and a made-up key reaches the command as an unknown field.
    for (const auto& [key, value] : extra.items()) input[key] = value;
    return input;
  }

  core::Amount total(std::string_view key) { return run["totals"][key].get<core::Amount>(); }

  std::string run_id;
  Json run;
};

TEST_F(SettlementTest, PayeAndNssfFromABankAccountInOneEntry) {
  const Json paye =
      ok("settlePayroll", {settle(Json{{"kind", "liability"}, {"liability", "payePayable"}})});
  EXPECT_EQ(paye["amount"], total("paye")) << "no amount pays all that is outstanding";
  EXPECT_EQ(balance("a-paye"), 0);
  // Naming the run changes only the memo expected below: it reads "March 2026" here, and the
  // general "payroll" for the payment that named none.
  const Json nssf = ok(
      "settlePayroll",
      {settle(Json{{"kind", "liability"}, {"liability", "nssfPayable"}}, Json{{"runId", run_id}})});
  EXPECT_EQ(balance("a-nssf"), 0);
  EXPECT_EQ(
      rows_text("SELECT memo AS a FROM entries WHERE id=?", {paye["entryId"].get<std::string>()}),
      "Payroll payment payroll");
  EXPECT_EQ(
      rows_text("SELECT memo AS a FROM entries WHERE id=?", {nssf["entryId"].get<std::string>()}),
      "Payroll payment March 2026");
  // Paying a liability leaves the run's own posting in place; the payments have entries of their
  // own.
  EXPECT_EQ(ok("payrollRun", {run_id})["entryId"], run["entryId"]);
  // The first payment cleared PAYE, so a null amount now finds nothing to pay and is refused
  // instead of posting an entry of zero.
  EXPECT_EQ(
      refusal("settlePayroll", {settle(Json{{"kind", "liability"}, {"liability", "payePayable"}})}),
      "INVALID_INPUT: Nothing is outstanding for this payment");
}

TEST_F(SettlementTest, EveryonePaysEmployeesInLineOrderAndAllStatutorySkipsNetPay) {
  // Paying the first employee's net pay plus 5 shows the split: e-amina is paid in full, and the
  // remaining 5 goes to the next line as a part payment.
  const core::Amount first = line_of(run, "e-amina")["result"]["netPay"];
  const Json paid =
      ok("settlePayroll", {settle(Json{{"kind", "everyone"}}, Json{{"amount", first + 5}})});
  ASSERT_EQ(paid["payments"].size(), 2u);
  EXPECT_EQ(paid["payments"][0]["input"]["employeeId"], "e-amina");
  EXPECT_EQ(paid["payments"][0]["input"]["amount"], first);
  EXPECT_EQ(paid["payments"][1]["input"]["amount"], 5);
  // Two payment rows share one entry, which is why undoing either of them later marks both as
  // reversed.
  EXPECT_EQ(rows_text("SELECT COUNT(DISTINCT entry_id) AS a FROM payroll_payments"), "1");
  const Json statutory = ok("settlePayroll", {settle(Json{{"kind", "allStatutory"}})});
  for (const Json& payment : statutory["payments"]) {
    EXPECT_TRUE(payment["input"]["employeeId"].is_null());
    EXPECT_NE(payment["input"]["liability"], "voluntaryDeductionsPayable");
  }
  EXPECT_EQ(statutory["amount"],
            total("paye") + total("nssf") + total("shif") + total("housing") + total("nita"));
  // Undoing one payment of a settlement reverses the whole entry.
  ok("undoPayrollPayment", {paid["payments"][1]["id"], "2026-04-10"});
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_payments WHERE entry_id=? AND "
                      "reversal_entry_id IS NOT NULL",
                      {paid["entryId"].get<std::string>()}),
            "2");
}

TEST_F(SettlementTest, FromAStatementLineTheLineIsLinkedToTheEntry) {
  // The line's amount is the PAYE total negated, so the entry moves exactly what the bank shows.
  const std::string line = statement_line("l-1", -total("paye"));
  // Account and date are cleared because the statement line supplies both.
  const Json paid =
      ok("settlePayroll",
         {settle(Json{{"kind", "liability"}, {"liability", "payePayable"}},
                 Json{{"statementLineId", line}, {"moneyAccountId", nullptr}, {"date", nullptr}})});
  EXPECT_EQ(rows_text("SELECT status||' '||entry_id AS a FROM statement_lines WHERE id='l-1'"),
            "posted " + paid["entryId"].get<std::string>());
  EXPECT_EQ(balance("a-paye"), 0);
  // Undoing it returns the line to the inbox.
  ok("undoPayrollPayment", {paid["payments"][0]["id"], "2026-04-10"});
  EXPECT_EQ(rows_text("SELECT status AS a FROM statement_lines WHERE id='l-1'"), "new");
}

TEST_F(SettlementTest, RefusalsWriteNothing) {
  // Each line is built to fail one check: money coming in, a status other than new, and an amount
  // covering PAYE and NSSF only, while allStatutory also adds SHIF, housing and NITA.
  statement_line("l-in", 500);
  statement_line("l-done", -total("paye"), "ignored");
  statement_line("l-split", -(total("paye") + total("nssf")));
  const Json paye{{"kind", "liability"}, {"liability", "payePayable"}};
  const std::vector<std::pair<Json, std::string>> cases = {
      {settle(paye, Json{{"statementLineId", "l-in"}}),
       "INVALID_INPUT: Only money paid out can settle payroll"},
      {settle(paye, Json{{"statementLineId", "l-done"}}),
       "INVALID_INPUT: This line has already been dealt with"},
      {settle(Json{{"kind", "allStatutory"}}, Json{{"statementLineId", "l-split"}}),
       "INVALID_INPUT: That entry does not move the same amount in this account"},
      {settle(paye, Json{{"moneyAccountId", nullptr}}),
       "INVALID_INPUT: Choose the account you paid from"},
      {settle(paye, Json{{"date", nullptr}}), "INVALID_INPUT: Choose the payment date"},
      // Before the run is in the books, named or found by its payee.
      {settle(paye, Json{{"date", "2026-03-26"}}), std::string(kSettledBeforePosting)},
      {settle(paye, Json{{"date", "2026-03-26"}, {"runId", run_id}}),
       std::string(kSettledBeforePosting)},
      {settle(paye, Json{{"amount", 0}}), "INVALID_INPUT: Enter an amount greater than zero"},
      {settle(paye, Json{{"moneyAccountId", "a-sal"}}),
       "INVALID_INPUT: Choose a cash, bank or M-PESA account"},
      {settle(paye, Json{{"period", "2026-3"}}), "INVALID_INPUT: Choose a payroll month (YYYY-MM)"},
      {settle(paye, Json{{"amount", total("paye") + 1}}),
       "INVALID_INPUT: Add a note explaining the amount above what is outstanding"},
      {settle(paye, Json{{"period", "2026-02"}}),
       "INVALID_INPUT: Nothing is outstanding for this payment"},
      {settle(Json{{"kind", "employee"}, {"employeeId", "e-amina"}, {"extra", 1}}),
       std::string("INVALID_INPUT: ") + std::string(core::kCheckFields)},
      {settle(paye, Json{{"unknown", 1}}),
       std::string("INVALID_INPUT: ") + std::string(core::kCheckFields)},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(refusal("settlePayroll", {input}), expected) << input.dump();
  }
  // Checked once after the loop, so a row left by any refused case would show. The single payroll
  // entry is the run's own, posted in SetUp.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_payments"), "0");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries WHERE source='payroll'"), "1");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM audit_log WHERE action='payroll.settled'"), "0");
}

TEST_F(SettlementTest, OlderRunsArePaidFirstAndTheExcessGoesOnTheLast) {
  const std::string april = create_run(Json{{"period", "2026-04"},
                                            {"frequency", "monthly"},
                                            {"payDate", "2026-04-27"},
                                            {"kind", "regular"}});
  const Json second = record(april);
  // With 700 above both months' PAYE, March gets exactly its own total and April gets its own
  // total plus 700. The note is required because the amount exceeds what is outstanding, and 30
  // April is after both pay dates.
  const core::Amount march = total("paye");
  const core::Amount both = march + second["totals"]["paye"].get<core::Amount>();
  const Json paid =
      ok("settlePayroll",
         {settle(Json{{"kind", "liability"}, {"liability", "payePayable"}},
                 Json{{"amount", both + 700}, {"note", "Penalty"}, {"date", "2026-04-30"}})});
  ASSERT_EQ(paid["payments"].size(), 2u);
  EXPECT_EQ(paid["payments"][0]["input"]["runId"], run_id);
  EXPECT_EQ(paid["payments"][0]["input"]["amount"], march);
  EXPECT_EQ(paid["payments"][1]["input"]["amount"], both - march + 700);
  // SQLite returns a JSON true as the integer 1, hence the text compared here.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.exceedsOutstanding') AS a FROM audit_log "
                      "WHERE action='payroll.settled'"),
            "1");
}

}  // namespace
}  // namespace tavoro::db
