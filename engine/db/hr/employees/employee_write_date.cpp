/*
 * Refuses a write's day in two steps, the calendar room first and then the spells of service; the
 * employee form only hands its `service` on.
 */
#include "db/hr/employees/employee_write_date.hpp"

#include <string>

#include "core/result.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {

core::Status check_service_write_date(std::span<const ServiceSpell> service, std::string_view date,
                                      std::string_view not_employed) {
  TAVORO_TRY(check_hr_date_room(date));
  // The day is passed as both ends, so the span asked about is that single day.
  if (!in_service(service, date, date)) {
    return std::unexpected(core::invalid_input(std::string(not_employed)));
  }
  return {};
}

core::Status check_employee_write_date(const HrEmployee& employee, std::string_view date,
                                       std::string_view not_employed) {
  return check_service_write_date(employee.service, date, not_employed);
}

}  // namespace tavoro::db
