// Saving a whole employee record: an edit of someone already here (their
// event-derived keys refused, masked values kept, rights checked by field
// class) or a person added without the hire flow.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/files/payroll_files.hpp"

namespace tavoro::db {

// Texts the employee views show masked begin with three bullets.
bool is_masked_value(std::string_view text);

// Where the incoming value is masked, the current one: the statutory numbers,
// the permit number, and the M-Pesa number or bank account of a payment method
// of the same kind (only that detail, so a new bank or branch sent with it
// stays).
void keep_masked_values(const EmployeeInput& current, EmployeeInput& incoming);

// The employee as stored after the save. Every check runs inside the save's
// write.
core::Result<StoredEmployee> save_employee(BooksContext& books, EmployeeInput record,
                                           std::string_view note);

// The same from a record as the caller sends it: on an edit, the members of
// every field class the caller may not see are the stored ones where they
// came as the caller was shown them (absent, or redacted), so a caller shown
// part of a record saves what it sees.
core::Result<StoredEmployee> save_employee_as_seen(BooksContext& books, const core::Json& given,
                                                   std::string_view note);

// The write step of an edit: store with stamps, audit hr.employee.saved. A
// change of payment method is recorded as coming from `source`.
core::Status write_employee_save(BooksContext& books, std::string_view employee_id,
                                 const StoredEmployee& stored, const EmployeeInput& record,
                                 std::span<const std::string> changed_keys, bool owner_self,
                                 std::string_view note,
                                 PayDetailSource source = PayDetailSource::Hr);

// The write step of a person saved without an id: store, the hire event, an
// exit event when the record has a last day, audit, refresh.
core::Status write_employee_create(BooksContext& books, std::string_view employee_id,
                                   const EmployeeInput& record);

}  // namespace tavoro::db
