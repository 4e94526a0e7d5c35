// Pay runs and lines written straight into their tables, as the run life cycle
// would leave them: a posted or reversed run names its entries, and since the
// journal is not the matter of these tests the entries are not made and the
// foreign keys are off.
#pragma once

#include <string>
#include <string_view>

#include "db/payroll/result/line_calculation.hpp"
#include "db/payroll/settings/payroll_settings.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db::test_support {

struct RunRow {
  std::string id;
  std::string period = "2026-03";
  std::string start = "2026-03-01";
  std::string end = "2026-03-31";
  std::string status = "approved";
  std::string entry_id{};  // empty: not posted
  std::string reversal_id{};
  std::string kind = "regular";
  std::string settings_json = payroll_settings_to_json(PayrollSettings{}).dump();
  std::string created_at = "2026-03-31T00:00:00Z";
};

class PayrollRunsTest : public PayrollTest {
 public:
  void add_run(const RunRow& run) {
    exec("PRAGMA foreign_keys=OFF");
    const auto text = [](const std::string& value) {
      return value.empty() ? SqlValue() : SqlValue(value);
    };
    const auto done = sql_execute(
        db(),
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,created_at,period_start,period_end,entry_id,"
        "reversal_entry_id) VALUES(?,?,'monthly',?,?,?,'{}',?,'Duka',?,?,?,?,?)",
        {SqlValue(run.id), SqlValue(run.period), SqlValue(run.end), SqlValue(run.kind),
         SqlValue(run.status), SqlValue(run.settings_json), SqlValue(run.created_at),
         SqlValue(run.start), SqlValue(run.end), text(run.entry_id), text(run.reversal_id)});
    ASSERT_TRUE(done) << done.error().message;
  }

  // The line worked out as the run would, stored under the employee.
  PayrollLine add_line(std::string_view line_id, const RunRow& run, std::string_view employee_id,
                       const EmployeeInput& record, PayrollLineInput input) {
    const Employee employee{.id = std::string(employee_id), .data = record, .warnings = {}};
    auto line = compute_payroll_line(std::string(line_id), run.id, employee, input,
                                     month_of(run.start, run.end));
    EXPECT_TRUE(line) << line.error().message;
    if (!line) return {};
    store_line(*line);
    return *line;
  }

  void store_line(const PayrollLine& line) {
    const auto done = sql_execute(
        db(), "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES(?,?,?,?)",
        {SqlValue(line.id), SqlValue(line.run_id), SqlValue(line.employee.id),
         SqlValue(serialize_payroll_line(line).dump())});
    ASSERT_TRUE(done) << done.error().message;
  }
};

}  // namespace tavoro::db::test_support
