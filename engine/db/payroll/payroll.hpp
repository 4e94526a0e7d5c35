// Payroll's core: the employee pay record and its lookups, pay items, the pay
// line's input with its overrides, the stored line, the Kenyan result of one
// line, run totals and deduction caps, and the payroll settings. It reads the
// chart for accounts, so it sits above the books; what the books ask of pay
// runs is payroll_links, below them.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/employee_list.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/employees/reply_redaction.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/result/line_calculation.hpp"
#include "db/payroll/result/run_totals.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll/settings/payroll_settings.hpp"

namespace tavoro::db {

// employees, payrollPayItems, savePayrollPayItem, payrollSettings,
// savePayrollSettings, payrollDue, statutoryToRemit, hrPayFeed and the pay run
// methods; installs the side the links below the books answer through.
std::span<const BindingTable> payroll_bindings();

}  // namespace tavoro::db
