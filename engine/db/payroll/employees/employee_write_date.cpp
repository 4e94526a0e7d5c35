/*
 * Refuses a write dated on a day the employee doesn't work for the business. The public checks
 * differ only in where the spells of service come from: given directly, taken from an HR view, or
 * read by employee id. All of them end in one helper, which tests the calendar room before the
 * service, so a date failing both gets the room error.
 */
#include "db/payroll/employees/employee_write_date.hpp"

#include <string>

#include "core/result.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {
namespace {

core::Status check_service_write_days(std::span<const ServiceSpell> service, std::string_view first,
                                      std::string_view last, std::string_view not_employed) {
  TAVORO_TRY(check_hr_date_room(first));
  TAVORO_TRY(check_hr_date_room(last));
  if (!in_service(service, first, last)) {
    return std::unexpected(core::invalid_input(std::string(not_employed)));
  }
  return {};
}

}  // namespace

core::Status check_service_write_date(std::span<const ServiceSpell> service, std::string_view date,
                                      std::string_view not_employed) {
  return check_service_write_days(service, date, date, not_employed);
}

core::Status check_employee_write_date(const HrEmployee& employee, std::string_view date,
                                       std::string_view not_employed) {
  return check_service_write_date(employee.service, date, not_employed);
}

core::Status check_employee_write_days(BooksContext& books, std::string_view employee_id,
                                       std::string_view first, std::string_view last,
                                       std::string_view not_employed) {
  // Tested before the read too, since `last` is the date the employee is brought to; a date
  // without room is refused before the employee is looked up.
  TAVORO_TRY(check_hr_date_room(first));
  TAVORO_TRY(check_hr_date_room(last));
  const PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, employee_id, last));
  return check_service_write_days(state.service, first, last, not_employed);
}

}  // namespace tavoro::db
