// A month of payroll from start to end through the engine entry, as a business
// runs it: an advance given, the run created, corrected, recorded, paid from its
// own payment files, its statutory deductions settled from the bank statement,
// the advance recovered over three months, the run reversed and recorded again,
// and the payslip and P9 card read back. Each step checks what the next one
// relies on, so a fault shows where the money first goes astray.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/amount_text.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll/payslips/payslips.hpp"
#include "db/payroll/testing/pdf_text.hpp"
#include "db/payroll/testing/recorded_runs.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;

// The rows of a payment file's CSV as cells by header label.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  std::size_t start = 0;
  while (start <= csv.size()) {
    const std::size_t end = std::min(csv.find("\r\n", start), csv.size());
    std::vector<std::string> cells;
    std::size_t at = start;
    while (true) {
      const std::size_t comma = std::min(csv.find(',', at), end);
      cells.push_back(csv.substr(at, comma - at));
      if (comma >= end) break;
      at = comma + 1;
    }
    lines.push_back(std::move(cells));
    start = end + 2;
  }
  std::vector<std::map<std::string, std::string>> out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < lines[0].size() && c < lines[i].size(); ++c) {
      row[lines[0][c]] = lines[i][c];
    }
    out.push_back(std::move(row));
  }
  return out;
}

// "70441.65" or a whole "26193" in cents.
core::Amount cents_of(const std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return std::stoll(text) * 100;
  return std::stoll(text.substr(0, dot)) * 100 + std::stoll(text.substr(dot + 1));
}

// The employee a payment row is for: the last word of its reference.
std::string payee_of(const std::string& reference) {
  return reference.substr(reference.rfind(' ') + 1);
}

class PayrollRoadTest : public test_support::RecordedRunTest {
 public:
  // Nine more staff beside the fixture's three bank-paid ones: five paid by
  // M-PESA and four more by bank, on pay from 25,000.00 to 185,000.00.
  void SetUp() override {
    RecordedRunTest::SetUp();
    for (int i = 0; i < 9; ++i) {
      EmployeeInput input = pay_record("Staff " + std::to_string(i),
                                       2'500'000 + static_cast<core::Amount>(i) * 2'000'000);
      input.identity_number = std::to_string(30'000'000 + i);
      if (i < 5) input.payment_method = MpesaPayment{.number = "07123456" + std::to_string(10 + i)};
      store_employee("e-staff-" + std::to_string(i), input);
    }
  }

  Json month(const std::string& period) {
    return Json{{"period", period},
                {"frequency", "monthly"},
                {"payDate", period + "-27"},
                {"kind", "regular"}};
  }

  core::Amount entry_amount(const std::string& entry, const std::string& account_id) {
    return std::stoll(rows_text(
        "SELECT COALESCE(SUM(amount),0) AS a FROM entry_lines WHERE entry_id=? AND account_id=?",
        {entry, account_id}));
  }

  core::Amount file_total(const std::string& run, const std::string& kind) {
    return ok("payrollStatutoryFile",
              {Json{{"runId", run}, {"kind", kind}}})["reconciliation"]["fileTotal"];
  }

  core::Amount outstanding_of(const std::string& run, const std::string& employee) {
    for (const Json& balance : ok("payrollBalances", {run})) {
      if (balance["employeeId"] == employee) return balance["outstanding"];
    }
    ADD_FAILURE() << "no balance for " << employee;
    return -1;
  }

  Json advance_of(const std::string& employee) {
    for (const Json& balance : ok("salaryAdvanceBalances", {})) {
      if (balance["employeeId"] == employee) return balance;
    }
    return Json();
  }

  void statement_line(const std::string& id, core::Amount amount) {
    exec(
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,imported_at) VALUES('" +
        id + "','s-apr','" + id + "','csv','" + account("1020") + "','2026-04-09','KRA'," +
        std::to_string(amount) + ",'new','" + std::string(test_support::kFixedNow) + "')");
  }
};

TEST_F(PayrollRoadTest, AMonthOfPayrollFromAdvanceToP9) {
  // An advance of 30,000.00 to Baraka before the run, recovered 10,000.00 a run.
  ok("recordSalaryAdvance", {Json{{"employeeId", "e-baraka"},
                                  {"amount", 30'000'00},
                                  {"moneyAccountId", account("1020")},
                                  {"date", "2026-03-01"},
                                  {"recoverPerRun", 10'000'00},
                                  {"note", "Rent deposit"}}});
  EXPECT_EQ(balance("a-loan"), 30'000'00);

  // March's run for all twelve, with the advance's recovery on Baraka's line.
  const std::string march = create_run(month("2026-03"));
  Json run = ok("payrollRun", {march});
  ASSERT_EQ(run["lines"].size(), 12u);
  EXPECT_EQ(run["status"], "draft");

  // Chebet's basic pay is corrected from 50,000.00 to 60,000.00 before recording.
  const Json before = line_of(run, "e-chebet");
  Json input = before["input"];
  input["basicPay"] = 6'000'000;
  input["hrNote"] = "Promoted on 1 March";
  run = ok("updatePayrollLine", {before["id"], input});
  const Json edited = line_of(run, "e-chebet");
  EXPECT_EQ(edited["input"]["basicPay"], 6'000'000);
  EXPECT_GT(edited["result"]["netPay"].get<core::Amount>(),
            before["result"]["netPay"].get<core::Amount>());
  const core::Amount chebet_net = edited["result"]["netPay"];

  // Recorded: one balanced entry whose statutory liabilities are what the
  // returns built for the run declare (NSSF and the levy on both sides).
  run = record(march);
  ASSERT_EQ(run["status"], "approved");
  const std::string entry = run["entryId"];
  EXPECT_EQ(rows_text("SELECT SUM(amount) AS a FROM entry_lines WHERE entry_id=?", {entry}), "0");
  EXPECT_EQ(-entry_amount(entry, "a-paye"), file_total(march, "paye"));
  EXPECT_EQ(-entry_amount(entry, "a-nssf"), file_total(march, "nssf"));
  EXPECT_EQ(-entry_amount(entry, "a-shif"), file_total(march, "shif"));
  EXPECT_EQ(-entry_amount(entry, "a-ahl"), file_total(march, "ahl"));
  EXPECT_EQ(-entry_amount(entry, "a-paye"), run["totals"]["paye"]);
  EXPECT_EQ(entry_amount(entry, "a-loan"), -10'000'00) << "the first recovery";

  // Paid by the amounts of the M-PESA bulk file and the bank file, one payment
  // per payee: bank pay clears to the cent, M-PESA pay is sent in whole
  // shillings and leaves its cents owed.
  const Json mpesa = ok("payrollMpesaFile", {Json{{"runId", march}}});
  const Json bank = ok("payrollBankFile", {Json{{"runId", march}, {"bank", "generic"}}});
  const auto mpesa_rows = csv_rows(mpesa["csv"]);
  const auto bank_rows = csv_rows(bank["csv"]);
  ASSERT_EQ(mpesa_rows.size(), 5u);
  ASSERT_EQ(bank_rows.size(), 7u);
  const auto pay = [&](const std::string& employee, core::Amount amount, const std::string& money) {
    ok("recordPayrollPayment", {Json{{"runId", march},
                                     {"employeeId", employee},
                                     {"amount", amount},
                                     {"moneyAccountId", money},
                                     {"date", "2026-03-27"}}});
  };
  for (const auto& row : mpesa_rows) {
    pay(payee_of(row.at("Purpose Of Payment")), cents_of(row.at("Amount")), "a-mpesa");
  }
  for (const auto& row : bank_rows) {
    pay(payee_of(row.at("reference")), cents_of(row.at("amount")), account("1020"));
  }
  EXPECT_EQ(ok("payrollPayments", {march}).size(), 12u);
  for (const auto& row : bank_rows) {
    EXPECT_EQ(outstanding_of(march, payee_of(row.at("reference"))), 0) << row.at("reference");
  }
  core::Amount mpesa_cents = 0;
  for (const auto& row : mpesa_rows) {
    const std::string employee = payee_of(row.at("Purpose Of Payment"));
    const core::Amount net = line_of(run, employee)["result"]["netPay"];
    EXPECT_EQ(outstanding_of(march, employee), net - cents_of(row.at("Amount"))) << employee;
    mpesa_cents += net - cents_of(row.at("Amount"));
  }
  EXPECT_EQ(mpesa_cents, mpesa["reconciliation"]["roundingDifference"]);
  EXPECT_EQ(-balance("a-net"), mpesa_cents) << "only the M-PESA cents are still owed";

  // PAYE and NSSF leave the bank on April's statement, each settled from its line.
  exec(
      "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
      "period_end,currency,imported_at) VALUES('s-apr','" +
      account("1020") + "','april.csv','h','2026-04-01','2026-04-30','KES','" +
      std::string(test_support::kFixedNow) + "')");
  statement_line("l-paye", entry_amount(entry, "a-paye"));
  statement_line("l-nssf", entry_amount(entry, "a-nssf"));
  for (const auto& [line, liability] : std::vector<std::pair<std::string, std::string>>{
           {"l-paye", "payePayable"}, {"l-nssf", "nssfPayable"}}) {
    const Json settled =
        ok("settlePayroll", {Json{{"runId", march},
                                  {"period", nullptr},
                                  {"payee", {{"kind", "liability"}, {"liability", liability}}},
                                  {"amount", nullptr},
                                  {"moneyAccountId", nullptr},
                                  {"date", nullptr},
                                  {"note", nullptr},
                                  {"statementLineId", line}}});
    EXPECT_EQ(
        rows_text("SELECT status||' '||entry_id AS a FROM statement_lines WHERE id=?", {line}),
        "posted " + settled["entryId"].get<std::string>());
  }
  EXPECT_EQ(balance("a-paye"), 0);
  EXPECT_EQ(balance("a-nssf"), 0);
  EXPECT_NE(balance("a-shif"), 0) << "SHIF was not settled";

  // April's and May's runs recover the rest of the advance.
  EXPECT_EQ(advance_of("e-baraka")["balance"], 20'000'00);
  const std::string april = create_run(month("2026-04"));
  record(april);
  EXPECT_EQ(advance_of("e-baraka")["balance"], 10'000'00);
  const std::string may = create_run(month("2026-05"));
  record(may);
  EXPECT_EQ(advance_of("e-baraka")["balance"], 0);
  EXPECT_EQ(advance_of("e-baraka")["recovered"], 30'000'00);
  EXPECT_EQ(balance("a-loan"), 0);

  // March is reversed and its copy recorded: the books hold one March again,
  // the advance stays recovered and the payments made count towards the copy.
  const Json copy = ok("reversePayrollRun", {march, "2026-06-05"});
  EXPECT_EQ(copy["copiedFrom"], march);
  EXPECT_EQ(ok("payrollRun", {march})["reversalEntryId"].is_string(), true);
  EXPECT_EQ(balance("a-loan"), 10'000'00) << "the reversal gives March's recovery back";
  const std::string copy_id = copy["id"];
  const Json recorded_copy = record(copy_id);
  EXPECT_EQ(recorded_copy["status"], "approved");
  EXPECT_EQ(recorded_copy["totals"], run["totals"]);
  EXPECT_EQ(balance("a-loan"), 0);
  EXPECT_EQ(advance_of("e-baraka")["balance"], 0);
  for (const auto& row : bank_rows) {
    EXPECT_EQ(outstanding_of(copy_id, payee_of(row.at("reference"))), 0) << row.at("reference");
  }

  // Chebet's payslip of the copy, printed and read back, carries her corrected net pay.
  EXPECT_EQ(line_of(recorded_copy, "e-chebet")["result"]["netPay"], chebet_net);
  const auto slip = build_payslip(books(), copy_id, "e-chebet");
  const PaperMoney shillings(core::currency_style("KES"));
  ASSERT_TRUE(slip) << slip.error().message;
  const std::string text = test_support::pdf_text(
      payroll_text_pdf("Payslip", payslip_text_lines(*slip, shillings)), "road");
  EXPECT_NE(text.find("Net pay: KSh " + core::format_amount_text(chebet_net)), std::string::npos)
      << text;

  // The P9 card's year is the sum of the year's runs that stand: April, May and
  // March's copy, the reversed March left out.
  core::Amount paye = 0;
  core::Amount gross = 0;
  for (const std::string& id : {april, may, copy_id}) {
    const Json one = ok("payrollRun", {id});
    paye += one["totals"]["paye"].get<core::Amount>();
    gross += one["totals"]["gross"].get<core::Amount>();
  }
  const Json card = ok("payrollP9", {Json{{"year", 2026}}});
  EXPECT_EQ(card["employees"].size(), 12u);
  EXPECT_EQ(card["totals"]["paye"], paye);
  EXPECT_EQ(card["totals"]["gross"], gross);
  EXPECT_EQ(card["file"]["reconciliation"]["fileTotal"], paye);
}

}  // namespace
}  // namespace tavoro::db
