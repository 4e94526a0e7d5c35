/*
 * Masks employee records by the caller's grants, either on a typed employee or by walking a JSON
 * reply and rewriting it in place.
 */
#include "db/payroll/employees/reply_redaction.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {
namespace {

void redact_value(core::Json& value, const GrantQuestion& holds) {
  if (value.is_array()) {
    for (core::Json& element : value) redact_value(element, holds);
    return;
  }
  if (!value.is_object()) return;
  if (const auto data = value.find("data"); data != value.end()) {
    // Read in place: a value which is no record stays untouched.
    core::Result<EmployeeInput> record = employee_from_json(*data);
    if (record) {
      redact_employee_fields(*record, holds);
      *data = employee_input_to_json(*record);
    }
  }
  // Runs after a rewrite too, and then covers the members just written back.
  for (auto& member : value.items()) redact_value(member.value(), holds);
}

}  // namespace

// The question keeps a reference to the books, so it must not outlive them.
GrantQuestion caller_grants(BooksContext& books) {
  return [&books](std::string_view grant) { return hr_permission_held(books, grant); };
}

void redact_employee(Employee& employee, const GrantQuestion& holds) {
  redact_employee_fields(employee.data, holds);
}

core::Status redact_employee_reply(core::Json& reply, BooksContext& books) {
  redact_value(reply, caller_grants(books));
  return {};
}

}  // namespace tavoro::db
