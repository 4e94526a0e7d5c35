/*
 * Runs the employee register and the staff cost report through their bound method names, and
 * checks the register's amount text directly. The fixture sends a query as JSON text and flattens
 * the reply, success or failure, into one string that the tests compare whole. Pay runs are
 * written straight into the tables, so each test chooses its run states and lines without going
 * through payroll.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/hr/reports/employee_register.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/payroll/lines/payroll_line.hpp"

namespace tavoro::db {
namespace {

class WorkforceReports : public test_support::HrTest {
 public:
  // No value clears the session actor, while an empty list would still set a member, one holding
  // no grants.
  void act_as(std::optional<std::vector<std::string>> grants) {
    if (grants) {
      ctx->session_actor = test_support::member_actor(*grants);
    } else {
      ctx->session_actor.reset();
    }
  }

  // A string reply comes back raw, so CSV is compared without JSON escapes; other replies are
  // dumped as JSON, and a failure reads "CODE: message".
  std::string text_of(std::string_view method, std::string_view query) {
    const auto reply = run(std::string(method), {core::parse_json(query)});
    if (!reply) return reply.error().code + ": " + reply.error().message;
    return reply->is_string() ? reply->get<std::string>() : reply->dump();
  }

  // A run of the month in the given state and one line per person in it.
  void run_of(std::string id, std::string period, std::string state,
              const std::vector<std::pair<std::string, core::Dims>>& people, bool removed = false) {
    // The state is told by the two entry ids alone, since the status column is 'approved' for
    // every run: posted has an entry, reversed has an entry and a reversal, and another word such
    // as draft has neither.
    const std::string entry = state == "posted" || state == "reversed" ? "'x'" : "NULL";
    const std::string reversal = state == "reversed" ? "'y'" : "NULL";
    exec(
        "PRAGMA foreign_keys=OFF; INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,"
        "status,totals_json,settings_json,business_name,entry_id,reversal_entry_id,created_at,"
        "period_start,period_end) VALUES('" +
        id + "','" + period + "','monthly','" + period +
        "-28','regular','approved','{}','{}','Duka'," + entry + "," + reversal + ",'t','" + period +
        "-01','" + period + "-28')");
    // Each line carries the same gross and employer cost, so a sum tells how many lines went into
    // it: 10000000 gross is two lines.
    for (const auto& [employee, dims] : people) {
      PayrollLine line;
      line.id = id + "-" + employee;
      line.run_id = id;
      line.employee.id = employee;
      line.employee.data = test_support::pay_record(employee, 5'000'000);
      // The report takes dimensions from this copy of the employee inside the line, not from the
      // employees table.
      line.employee.data.dims = dims;
      line.result.gross = 5'000'000;
      line.result.employer_cost = 150'000;
      line.rates_effective_from = "2024-01-01";
      const auto done = sql_execute(
          db(),
          "INSERT INTO payroll_lines(id,run_id,employee_id,data_json,removed_at) VALUES(?,?,?,?,?)",
          {SqlValue(line.id), SqlValue(id), SqlValue(employee),
           SqlValue(serialize_payroll_line(line).dump()),
           removed ? SqlValue(std::string("t")) : SqlValue()});
      ASSERT_TRUE(done) << done.error().message;
    }
    exec("PRAGMA foreign_keys=ON");
  }
};

TEST(RegisterAmount, WritesMinorUnitsWithTwoDecimals) {
  EXPECT_EQ(register_amount_text(4'550'000), "45500.00");
  // The sign is written once, before the whole part, and 105 splits into 1 and 05.
  EXPECT_EQ(register_amount_text(-105), "-1.05");
  EXPECT_EQ(register_amount_text(7), "0.07");
}

// A null query is accepted, and the header keeps its CRLF even with no rows after it.
TEST_F(WorkforceReports, RegisterIsTheHeaderAloneForAnEmptyBook) {
  EXPECT_EQ(text_of("employeeRegisterCsv", "null"),
            "staffNumber,name,dateOfBirth,sex,nationality,educationLevel,jobTitle,startDate,"
            "endDate,usualPlaceOfWork,basicPay,missingStatutoryNumbers\r\n");
}

TEST_F(WorkforceReports, RegisterWritesEachPersonSafelyForWhoAsks) {
  // The leading "=" would make a spreadsheet read the name as a formula, so an apostrophe is
  // expected before it; the comma forces the quotes around the field.
  EmployeeInput first = test_support::pay_record("=Achieng, Wambui", 4'550'000, "2020-02-01");
  first.staff_number = "S-1";
  first.sex = "female";
  first.date_of_birth = "1990-05-04";
  first.nationality = "Kenyan";
  first.usual_place_of_work = "Westlands";
  first.continuous_service_from = "2020-02-01";
  // A number of blanks only counts as missing, just like the absent one below, so both appear in
  // the last column.
  first.kra_pin = "   ";
  first.nssf_number.reset();
  put("e-1", first);
  record_event("e-1", EventKind::Hire, "2020-02-01");
  record_event("e-1", EventKind::Exit, "2022-03-31");
  // The rehire after the exit makes this person active again, with an empty end date and the first
  // start date kept.
  record_event("e-1", EventKind::Rehire, "2023-01-09");
  put("e-2", test_support::pay_record("Baraka", 3'000'000, "2021-01-01"));
  record_event("e-2", EventKind::Exit, "2024-01-31");
  const std::string header = text_of("employeeRegisterCsv", "null").substr(0, 120);
  struct Case {
    std::optional<std::vector<std::string>> grants;
    std::string query, rows;
  };
  // With hr.view alone, sex and basic pay come out blank, yet the columns stay in place and the
  // missing numbers are still listed.
  const std::vector<Case> cases{
      {std::nullopt, "null",
       "S-1,\"'=Achieng, Wambui\",1990-05-04,female,Kenyan,,,2020-02-01,,Westlands,45500.00,"
       "KRA PIN; NSSF\r\n,Baraka,,,,,,2021-01-01,2024-01-31,,30000.00,\r\n"},
      {std::vector<std::string>{"hr.view"}, R"({"status":"active"})",
       "S-1,\"'=Achieng, Wambui\",1990-05-04,,Kenyan,,,2020-02-01,,Westlands,,KRA PIN; NSSF\r\n"},
      {std::nullopt, R"({"status":"exited"})", ",Baraka,,,,,,2021-01-01,2024-01-31,,30000.00,\r\n"},
  };
  for (const Case& c : cases) {
    act_as(c.grants);
    const std::string csv = text_of("employeeRegisterCsv", c.query);
    ASSERT_GT(csv.size(), header.find('\n') + 1) << csv;
    // Only the rows after the header line are compared; the header has its own test above.
    EXPECT_EQ(csv.substr(csv.find('\n') + 1), c.rows) << c.query;
  }
}

TEST_F(WorkforceReports, StaffCostSumsPostedLinesByMonthAndDimension) {
  const core::Dims westlands{.branch = "b-1", .department = std::nullopt, .project = std::nullopt};
  const core::Dims thika{.branch = "b-2", .department = std::nullopt, .project = std::nullopt};
  // Runs are stored out of month order, so the order of the reply has to come from the report.
  run_of("r-5", "2025-05", "posted", {{"e-1", westlands}, {"e-2", {}}});
  run_of("r-3", "2025-03", "posted", {{"e-1", westlands}, {"e-2", westlands}, {"e-3", thika}});
  // A removed line in a posted run: if it counted, March for b-1 would show 15000000 instead of
  // 10000000.
  run_of("r-3b", "2025-03", "posted", {{"e-4", westlands}}, true);
  // April lies inside the first query's range, so its absence there shows that a reversed run is
  // left out.
  run_of("r-4", "2025-04", "reversed", {{"e-1", westlands}});
  run_of("r-6", "2025-06", "draft", {{"e-1", westlands}});
  run_of("r-2", "2025-02", "posted", {{"e-1", westlands}});
  // Within May, {"branch":"b-1"} comes before {} because rows sort by the JSON text of their
  // dimensions, and a quote sorts before a closing brace.
  const std::string march_to_may =
      R"([{"period":"2025-03","dims":{"branch":"b-1"},"gross":10000000,"employerCost":300000},)"
      R"({"period":"2025-03","dims":{"branch":"b-2"},"gross":5000000,"employerCost":150000},)"
      R"({"period":"2025-05","dims":{"branch":"b-1"},"gross":5000000,"employerCost":150000},)"
      R"({"period":"2025-05","dims":{},"gross":5000000,"employerCost":150000}])";
  // Dates in mid-month still take whole months: the bounds become 2025-03 and 2025-05, so all of
  // March and May count.
  EXPECT_EQ(text_of("hrStaffCostReport", R"({"startDate":"2025-03-15","endDate":"2025-05-01"})"),
            march_to_may);
  EXPECT_EQ(
      text_of("hrStaffCostReport", R"({"employeeId":"e-3"})"),
      R"([{"period":"2025-03","dims":{"branch":"b-2"},"gross":5000000,"employerCost":150000}])");
  // An employee without lines gives an empty array, not an error.
  EXPECT_EQ(text_of("hrStaffCostReport", R"({"employeeId":"e-9"})"), "[]");
  EXPECT_EQ(
      text_of("hrStaffCostReport",
              R"({"startDate":"2025-02-01","endDate":"2025-02-28","dims":{"branch":"b-1"}})"),
      R"([{"period":"2025-02","dims":{"branch":"b-1"},"gross":5000000,"employerCost":150000}])");
  // The query itself is valid, so the refusal comes from the missing payroll.view grant.
  act_as(std::vector<std::string>{"hr.view"});
  EXPECT_EQ(text_of("hrStaffCostReport", "null"),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
}

TEST_F(WorkforceReports, StaffCostFailsWholeOnALineThatDoesNotRead) {
  run_of("r-1", "2025-01", "posted", {{"e-1", {}}});
  // The object {} has no employee member, so line_cost cannot read it. With removed_at left null
  // the line still belongs to the posted run, and the report returns the error rather than a sum
  // of the readable line alone.
  exec(
      "PRAGMA foreign_keys=OFF; INSERT INTO payroll_lines(id,run_id,employee_id,data_json) "
      "VALUES('bad','r-1','e-2','{}'); PRAGMA foreign_keys=ON");
  EXPECT_EQ(
      text_of("hrStaffCostReport", "null"),
      "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try again.");
}

}  // namespace
}  // namespace tavoro::db
