#include "db/hr/exits/dues/exit_letter.hpp"

#include <algorithm>

#include "core/amount_text.hpp"
#include "db/books/company/company.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

std::string line_label(std::string item) {
  std::ranges::replace(item, '_', ' ');
  return item;
}

}  // namespace

core::Result<std::vector<std::string>> exit_letter_lines(BooksContext& books, const Exit& exit) {
  if (!exit.dues) {
    return std::unexpected(
        core::invalid_input("Submit final dues before producing the settlement letter"));
  }
  const FinalDues& dues = *exit.dues;
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.input.employee_id));
  const Company company = TAVORO_TRY(require_company(books));
  std::vector<std::string> lines{
      company.name, "Employee: " + employee.data.name,   "Last day: " + exit.input.last_day,
      "",           dues.basis.statutory_day_rate_basis, dues.basis.leave_day_rate_basis};
  for (const DuesLine* line :
       {&dues.salary_to_last_day, &dues.leave_pay, &dues.notice_pay, &dues.severance,
        &dues.service_pay, &dues.overtime_due, &dues.reimbursements_due}) {
    lines.push_back(line_label(line->item) + ": " + core::format_amount_text(line->amount));
  }
  for (const DuesRecovery& recovery : dues.recoveries) {
    // Leave and notice owed back already show, negative, on their own lines.
    if (recovery.source == "leave_pay" || recovery.source == "notice_pay") continue;
    lines.push_back("Recovery (" + recovery_name(recovery) +
                    "): " + core::format_amount_text(recovery.amount));
  }
  lines.push_back("Net before statutory deductions: " +
                  core::format_amount_text(dues.net_before_tax));
  lines.push_back("The posted final payslip shows statutory deductions and the amount payable.");
  return lines;
}

core::Result<HrFile> exit_letter_pdf(BooksContext& books, std::string_view exit_id) {
  const Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  const std::vector<std::string> lines = TAVORO_TRY(exit_letter_lines(books, exit));
  return hr_pdf_file("final-dues-" + std::string(exit_id), "Final dues", lines);
}

}  // namespace tavoro::db
