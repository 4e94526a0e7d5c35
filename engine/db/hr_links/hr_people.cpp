// Stand-in: The employees of the self-service gate and the month-end close, waiting for the
// HR records: no employee.
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {

core::Result<std::optional<EmployeeRecord>> employee_by_user_id(BooksContext&, std::string_view) {
  return std::nullopt;
}

core::Result<std::optional<EmployeeRecord>> claim_employee_link(BooksContext&, std::string_view) {
  return std::nullopt;
}

core::Result<EmployeeAsOf> employee_as_of(BooksContext&, const EmployeeRecord& employee,
                                          std::string_view) {
  return EmployeeAsOf{.employee = employee, .employment_ended = false, .exit = std::nullopt};
}

core::Result<std::int64_t> active_employee_count(BooksContext&, std::string_view,
                                                 std::string_view) {
  return 0;
}

}  // namespace tavoro::db
