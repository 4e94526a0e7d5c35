/*
 * Builds the payroll list that leaves the books with each record cut down to what the caller's
 * grants allow. The permission check comes first, so a refused caller causes no read; then
 * everyone is brought to the books' date, turned into a reply record and redacted in place. The
 * redaction works by subtraction: some members go whatever the grants, the rest go group by group.
 */
#include "db/payroll/employees/employee_list.hpp"

#include <algorithm>
#include <utility>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/employees/reply_redaction.hpp"

namespace tavoro::db {

void redact_employee_fields(EmployeeInput& record, const GrantQuestion& holds) {
  record.kra_pin.reset();
  record.identity_number.reset();
  record.nssf_number.reset();
  record.sha_number.reset();
  record.work_permit.reset();
  if (!holds("hr.view")) {
    record.date_of_birth.reset();
    record.nationality.reset();
    record.address.reset();
    record.education_level.reset();
    record.usual_place_of_work.reset();
    record.personal_email.reset();
    record.email.reset();
    record.personal_phone = mask_optional_text(record.personal_phone);
    record.phone = mask_optional_text(record.phone);
  }
  if (!holds("payroll.view")) {
    record.basic_pay = 0;
    record.recurring_items.clear();
    // Cash carries no account, so after this neither masking branch below matches; the masking
    // therefore only concerns callers who hold payroll.view.
    record.payment_method = CashPayment{};
    record.disability_exemption = false;
    record.disability_expiry.reset();
    record.overtime_eligible.reset();
  }
  if (auto* mpesa = std::get_if<MpesaPayment>(&record.payment_method)) {
    // The dereference relies on mask_optional_text returning absent only for absent input, and a
    // plain string is always present.
    mpesa->number = *mask_optional_text(mpesa->number);
  } else if (auto* bank = std::get_if<BankPayment>(&record.payment_method)) {
    bank->account = *mask_optional_text(bank->account);
  }
  if (!holds("hr.sensitive")) {
    record.sex.reset();
    record.marital_status.reset();
    record.next_of_kin.reset();
    record.dependants.reset();
  }
}

core::Result<std::vector<Employee>> list_payroll_employees(BooksContext& books) {
  TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  const std::string today = TAVORO_TRY(books_today(books));
  std::vector<PayEmployeeAsOf> states = TAVORO_TRY(all_pay_employees_as_of(books, today));
  const GrantQuestion holds = caller_grants(books);
  std::vector<Employee> employees;
  employees.reserve(states.size());
  for (PayEmployeeAsOf& state : states) {
    TAVORO_TRY(core::check_identifier(state.employee.id));
    // Checked before the move below, which empties the state; one failing id fails the whole list.
    Employee employee = pay_employee_of(std::move(state));
    // Must follow pay_employee_of, which works out the warnings from the statutory numbers cleared
    // here.
    redact_employee_fields(employee.data, holds);
    employees.push_back(std::move(employee));
  }
  return employees;
}

}  // namespace tavoro::db
