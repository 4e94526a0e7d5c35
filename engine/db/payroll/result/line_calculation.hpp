// The one place pay is worked out: one employee's line input turned into a
// PayrollLine with its Kenyan statutory result as calculated and after the
// overrides, on the dated statutory set in force on the run's last day. The
// monthly limits of the set are scaled for a weekly or daily run reckoned on
// its own; otherwise the line is reckoned month to date with the employee's
// earlier posted lines, so caps and reliefs apply once a month.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/settings/payroll_settings.hpp"

namespace tavoro::db {

// The run side of a calculation, filled by the caller from the run.
struct PayrollLineContext {
  // The employee's lines of other posted, unreversed runs of the same payroll
  // month, in posting order; empty when not month to date.
  std::vector<PayrollLine> earlier_lines{};
  std::string period_start{};
  std::string period_end{};
  PayrollSettings settings{};
  PayFrequency frequency = PayFrequency::Monthly;
  // One of the earlier lines came from a regular weekly or daily run reckoned
  // per period.
  bool earlier_per_period = false;
  bool month_to_date = true;
};

// Whether a run's lines are reckoned with the earlier posted lines of their
// month: false only for a regular weekly or daily run whose settings say
// perPeriod.
bool month_to_date_applies(PayFrequency frequency, PayrollRunKind kind,
                           const PayrollSettings& settings);

struct LevyBases {
  core::Amount shif = 0;
  core::Amount housing = 0;
};

// The pay SHIF and the housing levy are reckoned on for one line input: the
// basic amount, plus earnings and less taxable deductions, each unless its
// definition's flag is explicitly false.
core::Result<LevyBases> line_levy_bases(const PayrollLineInput& input);

// The amount of each item in order; the first failure ends it.
core::Result<std::vector<core::Amount>> line_item_amounts(const std::vector<PayrollItem>& items);

// Adds (or subtracts) every money figure of `other` into `target`, bands by
// position up to the shorter list.
core::Status add_ke_result(KePayrollResult& target, const KePayrollResult& other, bool subtract);

// The line with hrSnapshot absent (the caller sets it). Reads and writes
// nothing.
core::Result<PayrollLine> compute_payroll_line(std::string_view line_id, std::string_view run_id,
                                               const Employee& employee,
                                               const PayrollLineInput& input,
                                               const PayrollLineContext& context);

}  // namespace tavoro::db
