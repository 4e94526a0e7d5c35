/*
 * Runs the two CSV exports through their method names on a fixture book and compares the text they
 * answer. One test overrides two figures of a run line first, so the file has to show the
 * recalculated amounts and the reasons; the other stores a pay record with a custom field and
 * checks how amounts and nested JSON appear in its row.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;

class PayrollExportTest : public test_support::PayrollTest {};

// Baraka, 30,000.00 a month on the set in force from 2026-02-01: NSSF 1,800.00
// each side, SHIF 825.00, levy 450.00 each side, taxable 26,925.00, PAYE
// 731.25, NITA 50.00, deductions 3,806.25, net 26,193.75. Overriding PAYE to
// 1,000.00 raises the deductions by 268.75 and lowers net pay to 25,925.00.
TEST_F(PayrollExportTest, RunLinesWithTheirFiguresAndOverrides) {
  // The name begins with a hyphen so that the formula guard has to act; it comes out as '-Baraka.
  store_employee("e-baraka", pay_record("-Baraka", 3'000'000));
  const Json run = ok("createPayrollRun", {Json{{"period", "2026-03"},
                                                {"frequency", "monthly"},
                                                {"payDate", "2026-03-27"},
                                                {"kind", "regular"}}});
  const std::string run_id = run["id"];
  // The line's own input is changed and sent back whole, so the update differs from the stored
  // line only in its overrides.
  Json input = run["lines"][0]["input"];
  input["overrides"] =
      Json::array({Json{{"figure", "paye"}, {"amount", 100'000}, {"reason", "Agreed, with KRA"}},
                   Json{{"figure", "nita"}, {"amount", 5'000}, {"reason", "Levy"}}});
  ok("updatePayrollLine", {run["lines"][0]["id"], input});

  const std::string csv = ok("exportPayrollCsv", {Json(run_id)});
  const std::string header =
      "period,periodStart,periodEnd,employeeId,name,gross,taxable,paye,nssfEmployee,"
      "nssfEmployer,shif,housingEmployee,housingEmployer,nita,deductions,net,"
      "ratesEffectiveFrom,overrides";
  ASSERT_TRUE(csv.starts_with(header + "\r\n")) << csv;
  // The NITA override equals the calculated 50.00, so it moves no total but is still listed. The
  // last cell is quoted because a reason contains a comma.
  EXPECT_EQ(csv.substr(header.size() + 2),
            "2026-03,2026-03-01,2026-03-31,e-baraka,'-Baraka,30000.00,26925.00,1000.00,1800.00,"
            "1800.00,825.00,450.00,450.00,50.00,4075.00,25925.00,2026-02-01,\"PAYE 1000.00: "
            "Agreed, with KRA; NITA 50.00: Levy\"");
  EXPECT_EQ(refusal("exportPayrollCsv", {Json("no-run")}), "INVALID_INPUT: Payroll run not found");
}

TEST_F(PayrollExportTest, EmployeesAsTheCallerMaySeeThem) {
  EmployeeInput amina = pay_record("Amina", 12'345);
  // The comma forces quotes around the cell, and the JSON's own quotation marks are then doubled,
  // as the expected row shows.
  amina.custom_fields["note"] = "a,b";
  store_employee("e-amina", amina);
  const std::string csv = ok("exportEmployeesCsv", {});
  const std::size_t line_end = csv.find("\r\n");
  ASSERT_NE(line_end, std::string::npos);
  EXPECT_TRUE(
      csv.starts_with("id,name,kraPin,identityNumber,nssfNumber,shaNumber,phone,email,"
                      "paymentMethod,"));
  EXPECT_TRUE(csv.substr(0, line_end).ends_with(",retirementAge,managerId"));
  const std::string row = csv.substr(line_end + 2);
  // The statutory numbers never leave in an export; the pay does, as money.
  EXPECT_TRUE(row.starts_with("e-amina,Amina,,,,,,,")) << row;
  EXPECT_NE(row.find(",123.45,[],\"{\"\"note\"\":\"\"a,b\"\"}\","), std::string::npos) << row;
  // One line break for two lines: the CRLF separates header and row, and none follows the last
  // row.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
}

}  // namespace
}  // namespace tavoro::db
