#include "db/payroll/exits/final_pay.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll/payments/payroll_payments.hpp"
#include "db/payroll/payments/payroll_settlement.hpp"
#include "db/payroll/payments/salary_advances.hpp"
#include "db/payroll/payroll.hpp"
#include "db/payroll/payroll_commands.hpp"
#include "db/payroll/payroll_links_side.hpp"
#include "db/payroll/payslips/payslips.hpp"
#include "db/payroll/runs/payroll_next.hpp"
#include "db/payroll/runs/payroll_recording.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

std::span<const BindingTable> payroll_bindings() {
  install_payroll_links_side(payroll_links_side());
  // A submitted run waits on the approvals layer, which reaches it through
  // this hook.
  register_payroll_run_approval_hook();
  install_payroll_run_recorder(record_approved_payroll_run);
  static const BindingTable kTables[] = {
      // The employees with their pay records, as of the books' date.
      payroll_employee_bindings(),
      // The pay item catalogue and the save of a definition.
      payroll_pay_item_bindings(),
      // The book's payroll settings.
      payroll_settings_bindings(),
      // What posted runs still owe, and the statutory dues by month.
      payroll_due_bindings(),
      // The HR pay feed of one employee for two dates.
      payroll_hr_feed_bindings(),
      // Pay runs from creation to submission.
      payroll_run_bindings(),
      // Where this month's payroll stands.
      payroll_next_bindings(),
      // Recording, approving and reversing a run.
      payroll_record_bindings(),
      // Paying what recorded runs owe.
      payroll_payment_bindings(),
      payroll_settlement_bindings(),
      // Salary advances and what employees still owe of them.
      salary_advance_bindings(),
      // The returns and payment files of a posted run.
      payroll_file_bindings(),
      // The spreadsheet exports of a run and of the pay records.
      payroll_export_bindings(),
      // Payslips and the P9 card.
      payroll_payslip_bindings(),
      // The final payslip and P9 of a settled exit.
      payroll_exit_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
