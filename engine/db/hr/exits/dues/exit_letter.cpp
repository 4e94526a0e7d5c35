/*
 * Writes the settlement letter of an exit from the dues kept on it, without pricing anything
 * again. exit_letter_pdf loads the exit, has exit_letter_lines build the text, and wraps that text
 * in a PDF named for the leaver. The figures are the kept ones, while the company, the employee's
 * name and the money format are read from the books at the time of the call.
 */
#include "db/hr/exits/dues/exit_letter.hpp"

#include <algorithm>

#include "core/dates.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/paper_money.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// "Leave pay" of "leave_pay".
std::string line_label(std::string item) {
  std::ranges::replace(item, '_', ' ');
  // The empty check comes first because front() needs a character. Text that doesn't start with a
  // lower-case ASCII letter keeps its first character.
  if (!item.empty() && item.front() >= 'a' && item.front() <= 'z') {
    item.front() = static_cast<char>(item.front() - 'a' + 'A');
  }
  return item;
}

}  // namespace

core::Result<std::vector<std::string>> exit_letter_lines(BooksContext& books, const Exit& exit) {
  // Checked before any load, and it makes the dereference of the optional below valid.
  if (!exit.dues) {
    return std::unexpected(
        core::invalid_input("Submit final dues before producing the settlement letter"));
  }
  const FinalDues& dues = *exit.dues;
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.input.employee_id));
  const Company company = TAVORO_TRY(require_company(books));
  const PaperMoney money = TAVORO_TRY(paper_money(books));
  const std::string last_day = TAVORO_TRY(core::day_month_year_text(exit.input.last_day));
  std::vector<std::string> lines{
      company.name, "Employee: " + employee.data.name,   "Last day: " + last_day,
      "",           dues.basis.statutory_day_rate_basis, dues.basis.leave_day_rate_basis};
  // This order is the order on the page. Nil lines are printed too, so the reader sees that an
  // item was considered and came to nothing.
  for (const DuesLine* line :
       {&dues.salary_to_last_day, &dues.leave_pay, &dues.notice_pay, &dues.severance,
        &dues.service_pay, &dues.overtime_due, &dues.reimbursements_due}) {
    lines.push_back(line_label(line->item) + ": " + money(line->amount));
  }
  for (const DuesRecovery& recovery : dues.recoveries) {
    // Leave and notice owed back already show, negative, on their own lines.
    if (recovery.source == "leave_pay" || recovery.source == "notice_pay") continue;
    lines.push_back("Recovery (" + recovery_name(recovery) + "): " + money(recovery.amount));
  }
  // This figure is already less the recoveries, including leave and notice owed back.
  lines.push_back("Net before statutory deductions: " + money(dues.net_before_tax));
  lines.push_back("The posted final payslip shows statutory deductions and the amount payable.");
  return lines;
}

core::Result<HrFile> exit_letter_pdf(BooksContext& books, std::string_view exit_id) {
  const Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  const std::vector<std::string> lines = TAVORO_TRY(exit_letter_lines(books, exit));
  // Loaded again because exit_letter_lines returns finished text and not the employee it read.
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.input.employee_id));
  // Named for the person and their last day, as whoever saves it looks for it.
  return hr_pdf_file(file_name_slug("final-dues", employee.data.name + " " + exit.input.last_day),
                     "Final dues", lines);
}

}  // namespace tavoro::db
