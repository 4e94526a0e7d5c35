/*
 * Follows salary advances through the public commands, from paying one out, through recovery by
 * monthly runs, to undoing it. One employee, e-baraka, is used throughout, so the staff loan
 * account and that employee's balance can be compared directly. Amounts are in minor units,
 * written with the last two digits apart, so 25'000'00 is 25,000.00.
 */
#include "db/payroll/payments/salary_advances.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/payroll/testing/recorded_runs.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AdvanceTest : public test_support::RecordedRunTest {
 public:
  // The date, 1 March 2026, comes before each pay date used here, so even the March run can
  // recover the advance. Pass null as recover to leave the amount per run open.
  Json advance(core::Amount amount, Json recover = 10'000'00) {
    return Json{{"employeeId", "e-baraka"},
                {"amount", amount},
                {"moneyAccountId", account("1020")},
                {"date", "2026-03-01"},
                {"recoverPerRun", std::move(recover)},
                {"note", "School fees"}};
  }

  // Limits the run to e-baraka, so each posting to the loan account comes from that one line.
  std::string month_run(std::string month) {
    return create_run(Json{{"period", month},
                           {"frequency", "monthly"},
                           {"payDate", month + "-27"},
                           {"kind", "regular"},
                           {"employeeIds", {"e-baraka"}}});
  }

  // Zero stands for a line with no advance item, which is what the June check relies on.
  core::Amount recovery_on(const Json& run) {
    for (const Json& item : line_of(run, "e-baraka")["input"]["items"]) {
      if (item["definition"]["treatment"] == "advance") return item["rate"].get<core::Amount>();
    }
    return 0;
  }

  // Returns a null Json when the employee has no advance at all.
  Json baraka_balance() {
    for (const Json& balance : ok("salaryAdvanceBalances", {})) {
      if (balance["employeeId"] == "e-baraka") return balance;
    }
    return Json();
  }
};

TEST_F(AdvanceTest, AnAdvanceIsRecoveredOverThreeRunsAndNeverPastItsBalance) {
  const Json given = ok("recordSalaryAdvance", {advance(25'000'00)});
  EXPECT_EQ(balance("a-loan"), 25'000'00);
  EXPECT_EQ(given["input"]["note"], "School fees");
  EXPECT_EQ(rows_text("SELECT memo||'|'||source_ref AS a FROM entries WHERE id=?",
                      {given["entryId"].get<std::string>()}),
            "Salary advance|" + given["id"].get<std::string>());

  // Recovering 25,000.00 at 10,000.00 per run takes 10,000.00 twice and then the 5,000.00 that is
  // left, not a third full amount.
  const std::vector<std::pair<std::string, core::Amount>> months = {
      {"2026-03", 10'000'00}, {"2026-04", 10'000'00}, {"2026-05", 5'000'00}};
  core::Amount left = 25'000'00;
  for (const auto& [month, expected] : months) {
    // Each run is recorded before the next month's is created, so the next recovery starts from
    // the reduced balance. The draft is read first to show that the amount is proposed before
    // recording.
    const std::string id = month_run(month);
    const Json draft = ok("payrollRun", {id});
    EXPECT_EQ(recovery_on(draft), expected) << month;
    EXPECT_TRUE(draft["loanShortfalls"].empty()) << month;
    record(id);
    left -= expected;
    EXPECT_EQ(baraka_balance()["balance"], left) << month;
    EXPECT_EQ(balance("a-loan"), left) << "each run credits the staff loans back";
  }
  const Json done = baraka_balance();
  EXPECT_EQ(done["advanced"], 25'000'00);
  EXPECT_EQ(done["recovered"], 25'000'00);
  EXPECT_EQ(done["name"], "Baraka");
  EXPECT_EQ(done["recoverPerRun"], 10'000'00);
  // Nothing is left to recover: June's run carries no advance item.
  EXPECT_EQ(recovery_on(ok("payrollRun", {month_run("2026-06")})), 0);
}

TEST_F(AdvanceTest, DeductingMoreThanTheLoanHoldsIsAShortfallToConfirm) {
  ok("recordSalaryAdvance", {advance(5'000'00, nullptr)});
  const std::string id = month_run("2026-03");
  Json run = ok("payrollRun", {id});
  Json input = line_of(run, "e-baraka")["input"];
  // Raises the deduction by hand to 8,000.00 against a loan of 5,000.00, which gives the shortfall
  // of 3,000.00 expected below.
  for (Json& item : input["items"]) {
    if (item["definition"]["treatment"] == "advance") item["rate"] = 8'000'00;
  }
  run = ok("updatePayrollLine", {line_of(run, "e-baraka")["id"], input});
  ASSERT_EQ(run["loanShortfalls"].size(), 1u);
  EXPECT_EQ(run["loanShortfalls"][0]["accountId"], "a-loan");
  EXPECT_EQ(run["loanShortfalls"][0]["balance"], 5'000'00);
  EXPECT_EQ(run["loanShortfalls"][0]["shortfall"], 3'000'00);
  EXPECT_EQ(refusal("approvePayrollRun", {id, nullptr}),
            "PAYROLL_CONFIRMATION_REQUIRED: Loan deductions exceed the staff loan balance. "
            "Confirm to continue.");
  // Confirming lets the full deduction through, so the balance becomes 5,000.00 less 8,000.00.
  record(id, Json{{"confirmLoanShortfall", true}, {"note", "Also repays a loan"}});
  EXPECT_EQ(baraka_balance()["balance"], -3'000'00) << "a balance can go below zero";
}

TEST_F(AdvanceTest, RefusalsAndUndo) {
  Json unknown = advance(100);
  unknown["extra"] = true;
  Json nobody = advance(100);
  nobody["employeeId"] = "e-nobody";
  Json not_money = advance(100);
  not_money["moneyAccountId"] = "a-sal";
  // Each input breaks one rule and is otherwise valid, so the message shows which check refused
  // it.
  const std::vector<std::pair<Json, std::string>> cases = {
      {unknown, std::string("INVALID_INPUT: ") + std::string(core::kCheckFields)},
      {advance(100, 0), "INVALID_INPUT: Recover more than zero per run, or leave it blank"},
      {nobody, "INVALID_INPUT: Employee not found"},
      {not_money, "INVALID_INPUT: Choose a cash, bank or M-PESA account"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(refusal("recordSalaryAdvance", {input}), expected) << input.dump();
  }
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_advances"), "0");

  const Json given = ok("recordSalaryAdvance", {advance(20'000'00)});
  const std::string id = given["id"];
  // This run takes back 10,000.00 of the 20,000.00, so the undo below needs confirmation.
  record(month_run("2026-03"));
  EXPECT_EQ(refusal("undoSalaryAdvance", {"nope", "2026-04-01", nullptr}),
            "INVALID_INPUT: Advance not found");
  EXPECT_EQ(refusal("undoSalaryAdvance", {id, "2026-04-01", nullptr}),
            "PAYROLL_CONFIRMATION_REQUIRED: Loan deductions exceed the staff loan balance. "
            "Confirm to continue.")
      << "part of it was already recovered";
  EXPECT_TRUE(ok("undoSalaryAdvance",
                 {id, "2026-04-01", Json{{"confirmRecovered", true}, {"reason", " Paid back "}}})
                  .is_null());
  // The reason is stored without its outer blanks, and 1000000 is the recovered 10,000.00 in minor
  // units.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.alreadyRecovered')||' '||"
                      "json_extract(detail,'$.reason') AS a FROM audit_log WHERE "
                      "action='payroll.advance.reversed'"),
            "1000000 Paid back");
  EXPECT_EQ(refusal("undoSalaryAdvance", {id, "2026-04-02", nullptr}),
            "INVALID_INPUT: This advance was already reversed");
  // Once reversed, the advance no longer counts as lent, though the 10,000.00 deducted in March is
  // not given back.
  const Json after = baraka_balance();
  EXPECT_EQ(after["advanced"], 0);
  EXPECT_EQ(after["advances"].size(), 1u) << "a reversed advance stays in the history";
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM audit_log WHERE action='payroll.advance'"), "1");
  // History is permanent.
  EXPECT_FALSE(sql_execute(db(), "DELETE FROM payroll_advances"));
  // One row exists at this point, so either statement would have changed something had it been
  // allowed. The undo above could still set the reversal id, so the table does not refuse every
  // update.
  EXPECT_FALSE(sql_execute(db(), "UPDATE payroll_advances SET amount=1"));
}

}  // namespace
}  // namespace tavoro::db
