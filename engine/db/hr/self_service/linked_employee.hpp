// The employee a self-service read acts on: the one linked to the caller, with
// their state as of the books' today. The dispatcher's self-service gate has
// already refused a caller with no link, or whose access has ended, and has
// turned a session's claim into a link; this finds the employee again.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

struct LinkedEmployee {
  StoredEmployee employee{};
  DerivedState state{};  // as of `today`
  std::string today{};

  bool employment_ended() const { return state.view.status == EmployeeStatus::Exited; }
};

// NOT_LINKED when the caller is linked to no employee.
core::Result<LinkedEmployee> linked_employee_today(BooksContext& books);

}  // namespace tavoro::db
