// The employee a self-service call acts on: the one linked to the signed-in
// member. The dispatcher's gate has already decided whether the call may read
// or write; this only finds the record.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// NOT_LINKED with no member session or no employee linked to the member.
core::Result<std::string> linked_employee_id(BooksContext& books);
core::Result<StoredEmployee> linked_stored_employee(BooksContext& books);

}  // namespace tavoro::db
