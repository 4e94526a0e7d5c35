// The redaction of the employee records payroll replies carry, by the caller's
// grants: first by type, where each reply is built from its records (the
// employee list, runs, lines and payslips), then the walk over every reply the
// entry hands back, where each object member named `data` that reads as an
// employee record is redacted and written back in the record's stored form.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_list.hpp"

namespace tavoro::db {

// The caller's grants as the redaction asks about them: afresh at every
// question, since a redaction keeps nothing.
GrantQuestion caller_grants(BooksContext& books);

// The employee a reply carries, redacted before the reply is written.
void redact_employee(Employee& employee, const GrantQuestion& holds);

// Walks arrays and objects at any depth. A `data` value that does not read as a
// record stays as it came and is still walked, so records nested in it are found.
core::Status redact_employee_reply(core::Json& reply, BooksContext& books);

}  // namespace tavoro::db
