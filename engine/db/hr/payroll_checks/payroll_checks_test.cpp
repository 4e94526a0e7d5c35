/*
 * Checks two payroll calls against stored employees: the warning about people paid to the same
 * number or account, and the report of how gross pay moved between two runs. A helper stores
 * people who start from the same basic pay, and some rows are then changed by direct SQL. The
 * report test depends on its order: March is posted before people change, and April is created
 * after.
 */
#include "db/hr/payroll_checks/payroll_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;

class PayrollChecksTest : public test_support::PostedRunTest {
 public:
  void add(std::string_view id, std::string name, PayrollPaymentMethod method, bool active = true) {
    EmployeeInput input = pay_record(std::move(name), 5'000'000);
    // The id from its third character on goes into the PIN: e-1 gives A000000001Z, so ids of one
    // digit give distinct PINs of equal length.
    input.kra_pin = "A00000000" + std::string(id.substr(2)) + "Z";
    input.payment_method = std::move(method);
    input.active = active;
    store_employee(id, input);
  }
};

TEST_F(PayrollChecksTest, PeopleSharingAnAccountOrNumberAreNamedOnce) {
  add("e-1", "Amina", MpesaPayment{.number = "+254 712 345 678"});
  add("e-2", "Baraka", MpesaPayment{.number = "0712345678"});
  // The bank pair differs in spaces, letter case, branch and a dash in the account, and is still
  // expected to match.
  add("e-3", "Chege", BankPayment{.bank = " KCB ", .branch = "1", .account = "01-234"});
  add("e-4", "Dora", BankPayment{.bank = "kcb", .branch = "2", .account = "01234"});
  add("e-5", "Esther", MpesaPayment{.number = "712345678"}, false);
  add("e-6", "Fatma", BankPayment{.bank = "kcb", .branch = "2", .account = "no digits"});
  add("e-7", "Gitau", CashPayment{});
  exec(
      "UPDATE employees SET data_json=json_set(data_json,'$.identityNumber','12') "
      "WHERE id IN ('e-6','e-7')");
  const Json warnings = ok("checkDuplicatePayDetails", {});
  EXPECT_EQ(warnings, Json::array({{{"code", "duplicate_m_pesa_number"},
                                    {"text", "Amina, Baraka share a M-PESA number ending 678."},
                                    {"law", nullptr},
                                    {"overridable", true}},
                                   {{"code", "duplicate_bank_account"},
                                    {"text", "Chege, Dora share a bank account ending 234."},
                                    {"law", nullptr},
                                    {"overridable", true}}}))
      << "the inactive, an account without digits and a two-character ID are left out";
}

TEST_F(PayrollChecksTest, TheChangeReportComparesWithThePreviousApprovedRun) {
  add("e-1", "amina", CashPayment{});
  add("e-2", "Baraka", CashPayment{});
  const std::string march = create("2026-03", "2026-03-27");
  const Json first = ok("payrollChangeReport", {Json{{"runId", march}}});
  EXPECT_EQ(first["previousRunId"], nullptr);
  EXPECT_EQ(first["rows"], Json::array()) << "nothing to compare the first run with";
  // Posting comes before April is made, because the April report has to name March as its previous
  // run.
  post(march);

  exec(
      "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,note,actor_id,"
      "actor_name,created_at) VALUES('ev-1','e-1','pay','2026-04-01','{\"basicPay\":5500000}',"
      "'','device-owner','Owner','2026-04-02T08:00:00Z')");
  // Baraka's last day falls in March, so March pays 5,000,000 and April 0.
  exec(
      "UPDATE employees SET data_json=json_set(data_json,'$.endDate','2026-03-31') "
      "WHERE id='e-2'");
  add("e-3", "Zawadi", CashPayment{});
  const std::string april = create("2026-04", "2026-04-27");
  const Json report = ok("payrollChangeReport", {Json::array({april})});
  EXPECT_EQ(report["previousRunId"], march);
  std::vector<std::string> rows;
  for (const Json& row : report["rows"]) {
    rows.push_back(row["name"].get<std::string>() + " " + row["kind"].get<std::string>() + " " +
                   std::to_string(row["previousGross"].get<std::int64_t>()) + " " +
                   std::to_string(row["gross"].get<std::int64_t>()));
  }
  // Upper-case Z is byte 90 and lower-case a is 97, so amina comes after Zawadi; sorting without
  // regard to case would put amina first.
  EXPECT_EQ(rows, (std::vector<std::string>{"Baraka left 5000000 0", "Zawadi joined 0 5000000",
                                            "amina changed 5000000 5500000"}))
      << "in byte order of names";
  EXPECT_EQ(refusal("payrollChangeReport", {Json{{"runId", ""}}}),
            "INVALID_INPUT: Identifier must contain 1 to 256 printable characters");
}

}  // namespace
}  // namespace tavoro::db
