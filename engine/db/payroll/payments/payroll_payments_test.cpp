/*
 * Exercises payroll payments against a run that is already recorded: it pays employees and
 * liabilities, undoes payments, reverses the run and compares refusals with their exact text. The
 * fixture records the run before each test; the tests build inputs from it, call methods by name,
 * then check the JSON replies against rows and balances read from the books. Since each test
 * starts from its own fixture, counts such as three payments or one payroll entry can be stated
 * exactly. The last test uses no fixture and checks how an amount is split over dimensions.
 */
#include "db/payroll/payments/payroll_payments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/payroll/testing/recorded_runs.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// One text is expected for two payees at once, for no payee, and for an employee, role or account
// that is not accepted as one.
constexpr std::string_view kPayee =
    "INVALID_INPUT: Choose one employee, statutory liability or deduction account";

// The text carries the recorded run's pay date and label, so it has to change with the run that
// create_run makes by default.
constexpr std::string_view kBeforePosting =
    "INVALID_INPUT: Date this payment on or after 27 Mar 2026, the pay date of March 2026";

class PaymentTest : public test_support::RecordedRunTest {
 public:
  // run keeps the reply as it stood just after recording. Later payments do not change it, so
  // tests that need the current status ask payrollRun again.
  void SetUp() override {
    RecordedRunTest::SetUp();
    run_id = create_run();
    run = record(run_id);
  }

  // The payee's members are copied last, so they can add a note or replace a default, and can name
  // two payees or none for the refusals. Without money the payment comes from account 1020.
  Json payment(Json payee, core::Amount amount, std::string money = "") {
    Json input{{"runId", run_id},
               {"amount", amount},
               {"moneyAccountId", money.empty() ? account("1020") : money},
               {"date", "2026-04-01"}};
    for (const auto& [key, value] : payee.items()) input[key] = value;
    return input;
  }

  // Reads the saved run, not the current balance, so it still gives the full net pay after a
  // payment.
  core::Amount net_of(std::string_view employee) {
    return line_of(run, employee)["result"]["netPay"].get<core::Amount>();
  }

  std::string run_id;
  Json run;
};

TEST_F(PaymentTest, NetPayByBankAndByMpesaMarksTheRunPaid) {
  const Json amina =
      ok("recordPayrollPayment", {payment(Json{{"employeeId", "e-amina"}}, net_of("e-amina"))});
  EXPECT_TRUE(amina["reversalEntryId"].is_null());
  // Two of the three employees are still owed, so one payment must not mark the run paid.
  EXPECT_EQ(ok("payrollRun", {run_id})["status"], "approved");
  // SQLite's json_extract returns a JSON false as 0, so "0" means the payment stayed within what
  // was owed.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.exceedsOutstanding') AS a FROM audit_log "
                      "WHERE action='payroll.payment'"),
            "0");
  for (const char* employee : {"e-baraka", "e-chebet"}) {
    ok("recordPayrollPayment",
       {payment(Json{{"employeeId", employee}}, net_of(employee), "a-mpesa")});
  }
  EXPECT_EQ(ok("payrollRun", {run_id})["status"], "paid");
  // The stored column is read as well as the reply, so the two cannot drift apart unnoticed.
  EXPECT_EQ(rows_text("SELECT status AS a FROM payroll_runs WHERE id=?", {run_id}), "paid");
  EXPECT_EQ(balance("a-net"), 0);
  // Money paid out makes the balance negative, and Amina's payment is absent because it came from
  // account 1020.
  EXPECT_EQ(balance("a-mpesa"), -(net_of("e-baraka") + net_of("e-chebet")));
  // Only employee balances have to be nil. No liability was paid here, yet the run already counts
  // as paid.
  for (const Json& balance : ok("payrollBalances", {run_id})) {
    if (balance["employeeId"].is_string()) {
      EXPECT_EQ(balance["outstanding"], 0);
    }
  }
  EXPECT_EQ(ok("payrollPayments", {run_id}).size(), 3u);
  // The run's posting is still its own entry, not a payment's.
  EXPECT_EQ(ok("payrollRun", {run_id})["entryId"], run["entryId"]);

  // Undoing one payment reverses its entry and the run is owed again.
  EXPECT_EQ(refusal("undoPayrollPayment", {"nope", "2026-04-02"}),
            "INVALID_INPUT: Payroll payment not found");
  const Json undone = ok("undoPayrollPayment", {amina["id"], "2026-04-02"});
  EXPECT_EQ(undone["status"], "approved");
  EXPECT_EQ(refusal("undoPayrollPayment", {amina["id"], "2026-04-02"}),
            "INVALID_INPUT: This payment was already reversed");
  // The balance is negated because what is owed shows as a credit. Only Amina's net pay comes
  // back; the other two payments stand.
  EXPECT_EQ(-balance("a-net"), net_of("e-amina"));
  // One row for three attempts: neither the unknown id nor the repeated undo left an audit record.
  EXPECT_EQ(
      rows_text("SELECT COUNT(*) AS a FROM audit_log WHERE action='payroll.payment.reversed'"),
      "1");
}

TEST_F(PaymentTest, EveryRefusalLeavesNothingWritten) {
  // Created but never recorded, so it stays a draft.
  const std::string draft = create_run(Json{{"period", "2026-04"},
                                            {"frequency", "monthly"},
                                            {"payDate", "2026-04-27"},
                                            {"kind", "regular"}});
  Json on_draft = payment(Json{{"employeeId", "e-amina"}}, 100);
  on_draft["runId"] = draft;
  Json unknown = payment(Json{{"employeeId", "e-amina"}}, 100);
  unknown["extra"] = 1;
  // The run is in the books at its period end and may be paid from its pay
  // date; paid before both, the balance sheet would show the pay as owed to
  // the business.
  Json early = payment(Json{{"employeeId", "e-amina"}}, 100);
  // One day before the pay date of 27 March, the nearest date that must fail.
  early["date"] = "2026-03-26";
  // Net pay plus 1 is the smallest excess, and a note of three blanks must count as no note.
  const std::vector<std::pair<Json, std::string>> cases = {
      {on_draft, "INVALID_INPUT: Record the payroll before paying it"},
      {unknown, std::string("INVALID_INPUT: ") + std::string(core::kCheckFields)},
      {early, std::string(kBeforePosting)},
      {payment(Json{{"employeeId", "e-amina"}}, 100, "a-sal"),
       "INVALID_INPUT: Choose a cash, bank or M-PESA account"},
      {payment(Json{{"employeeId", "e-amina"}, {"liability", "payePayable"}}, 100),
       std::string(kPayee)},
      {payment(Json::object(), 100), std::string(kPayee)},
      {payment(Json{{"employeeId", "e-nobody"}}, 100), std::string(kPayee)},
      {payment(Json{{"liability", "salaries"}}, 100), std::string(kPayee)},
      {payment(Json{{"accountId", "a-vol"}}, 100), std::string(kPayee)},
      {payment(Json{{"employeeId", "e-amina"}}, net_of("e-amina") + 1),
       "INVALID_INPUT: Add a note explaining the amount above what is outstanding"},
      {payment(Json{{"employeeId", "e-amina"}, {"note", "   "}}, net_of("e-amina") + 1),
       "INVALID_INPUT: Add a note explaining the amount above what is outstanding"},
      {payment(Json{{"employeeId", "e-amina"}, {"note", std::string(2049, 'x')}}, 100),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(refusal("recordPayrollPayment", {input}), expected) << input.dump();
  }
  // Counted once after all the cases, so a single refusal that wrote something would show here.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_payments"), "0");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM entries WHERE source='payroll'"), "1")
      << "the recorded run's entry and nothing else";
}

// Daudi, a director on no salary paid weekly, has a week recorded with
// nothing to post: it is recorded, owes nobody, and says so to whoever tries
// to pay it, by a payment or a settlement naming it.
TEST_F(PaymentTest, PayingARecordedRunOfNilIsRefusedAsNothingToPay) {
  EmployeeInput daudi = test_support::pay_record("Daudi", 0);
  daudi.frequency = PayFrequency::Weekly;
  store_employee("e-daudi", daudi);
  // Shares the period 2026-03 with the monthly run but has its own frequency and dates.
  const std::string nil = create_run(Json{{"period", "2026-03"},
                                          {"frequency", "weekly"},
                                          {"periodStart", "2026-03-02"},
                                          {"periodEnd", "2026-03-08"},
                                          {"payDate", "2026-03-06"},
                                          {"kind", "regular"}});
  const Json recorded = record(nil);
  // Asserted rather than expected, because the refusals below mean nothing unless the run posted
  // no entry.
  ASSERT_TRUE(recorded["entryId"].is_null()) << "a run of nil";
  ASSERT_NE(recorded["status"], "draft");
  constexpr std::string_view kNothing = "INVALID_INPUT: Nothing to pay: this run's net pay is nil.";
  // The note and the date of 1 April rule out the refusals for an excess or an early date.
  Json pay = payment(Json{{"employeeId", "e-daudi"}, {"note", "Bonus"}}, 100);
  pay["runId"] = nil;
  EXPECT_EQ(refusal("recordPayrollPayment", {pay}), kNothing);
  // Nulls read as absent members. The refusal must be the one for a nil run, not the general one
  // settle_payroll gives when no balance matches.
  const Json settle{{"runId", nil},
                    {"period", nullptr},
                    {"payee", {{"kind", "employee"}, {"employeeId", "e-daudi"}}},
                    {"amount", nullptr},
                    {"moneyAccountId", account("1020")},
                    {"date", "2026-04-09"},
                    {"note", nullptr},
                    {"statementLineId", nullptr}};
  EXPECT_EQ(refusal("settlePayroll", {settle}), kNothing);
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_payments"), "0");
  EXPECT_EQ(ok("payrollRun", {nil})["status"], recorded["status"]) << "its standing is unmoved";
}

// The first payment leaves 100 owed. The next, of 300, covers that 100 and goes 200 over, which
// leaves a debit of 200 on a-paye.
TEST_F(PaymentTest, PayingALiabilityAboveWhatIsOwedNeedsANote) {
  const core::Amount paye = run["totals"]["paye"].get<core::Amount>();
  ok("recordPayrollPayment", {payment(Json{{"liability", "payePayable"}}, paye - 100)});
  const Json over = ok("recordPayrollPayment",
                       {payment(Json{{"liability", "payePayable"}, {"note", "Penalty"}}, 300)});
  EXPECT_EQ(balance("a-paye"), 200);
  // Both payments wrote an audit row, so the newest is picked by rowid; "1" is a JSON true.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.exceedsOutstanding') AS a FROM audit_log "
                      "WHERE action='payroll.payment' ORDER BY rowid DESC LIMIT 1"),
            "1");
  EXPECT_EQ(rows_text("SELECT dimensions_json AS a FROM payroll_payments WHERE id=?",
                      {over["id"].get<std::string>()}),
            "[[{},100],[{},200]]")
      << "what was owed first, then the excess over the run's proportions";
  // A run that never credited voluntary deductions owes nothing for them.
  EXPECT_EQ(refusal("recordPayrollPayment",
                    {payment(Json{{"liability", "voluntaryDeductionsPayable"}}, 100)}),
            "INVALID_INPUT: Add a note explaining the amount above what is outstanding");
}

// All three employees are paid before the reversal, so recording the copy must bring it straight
// to paid without a new payment.
TEST_F(PaymentTest, PaymentsOfAReversedRunStandAndCountTowardsItsCopy) {
  for (const char* employee : {"e-amina", "e-baraka", "e-chebet"}) {
    ok("recordPayrollPayment", {payment(Json{{"employeeId", employee}}, net_of(employee))});
  }
  const Json copy = ok("reversePayrollRun", {run_id, "2026-04-05"});
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS a FROM payroll_payments WHERE reversal_entry_id IS NULL"),
            "3");
  EXPECT_EQ(refusal("recordPayrollPayment", {payment(Json{{"employeeId", "e-amina"}}, 1)}),
            "INVALID_INPUT: Record the payroll before paying it")
      << "a reversed run takes no more payments";
  const Json recorded = record(copy["id"].get<std::string>());
  EXPECT_EQ(recorded["status"], "paid");
  EXPECT_EQ(
      rows_text("SELECT status AS a FROM payroll_runs WHERE id=?", {copy["id"].get<std::string>()}),
      "paid");
  // The payments were made against the first run, yet they are listed under its copy.
  EXPECT_EQ(ok("payrollPayments", {copy["id"]}).size(), 3u);
}

TEST_F(PaymentTest, APaymentEntryUnderAWonClaimNeverBecomesTheRunsPosting) {
  ok("recordPayrollPayment", {payment(Json{{"employeeId", "e-amina"}}, 100)});
  // The run's own posting loses its claim on a merge; the payment's stands.
  exec("UPDATE doc_claims SET standing='lost' WHERE id=(SELECT claim_id FROM entries WHERE id='" +
       run["entryId"].get<std::string>() + "')");
  // Only one payment exists, so the query needs no filter.
  const std::string payment_entry = rows_text("SELECT entry_id AS a FROM payroll_payments");
  EXPECT_NE(ok("payrollRun", {run_id})["entryId"], payment_entry);
}

core::Dims branch(std::string id) {
  core::Dims dims;
  dims.branch = std::move(id);
  return dims;
}

// Splitting 10 over three equal shares gives 3 each with 1 left; the remainders tie, so the first
// share takes it: 4, 3, 3.
TEST(PayrollSplit, LeftoverUnitsGoToTheLargestRemaindersFirst) {
  const std::vector<DimsShare> three = {{.dims = branch("a"), .amount = 1},
                                        {.dims = branch("b"), .amount = 1},
                                        {.dims = branch("c"), .amount = 1}};
  const auto split = split_over_dims(10, three);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->size(), 3u);
  EXPECT_EQ((*split)[0].amount, 4);
  EXPECT_EQ((*split)[1].amount, 3);
  EXPECT_EQ((*split)[2].amount, 3);
  // No amount or no shares gives an empty split, not an error.
  EXPECT_TRUE(split_over_dims(0, three)->empty());
  EXPECT_TRUE(split_over_dims(5, {})->empty());
  // 2 over weights 1 and 7 gives 0 and 1 with remainders 2 and 6, so the spare unit goes to the
  // second share and the first stays at 0.
  const auto uneven = split_over_dims(2, {{.dims = {}, .amount = 1}, {.dims = {}, .amount = 7}});
  ASSERT_EQ(uneven->size(), 1u) << "a share of 0 is dropped";
  EXPECT_EQ((*uneven)[0].amount, 2);
}

}  // namespace
}  // namespace tavoro::db
