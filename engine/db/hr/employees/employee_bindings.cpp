/*
 * Binds two method names to bodies that read positional JSON arguments, call the hire or save code
 * and turn the result back into JSON. A failed read or call returns its error at once, so nothing
 * later in the body runs.
 */
#include "db/hr/employees/employee_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/hr/employees/employee_hire.hpp"
#include "db/hr/employees/employee_save.hpp"
#include "db/hr/views/employee_profile.hpp"

namespace tavoro::db {
namespace {

// A null note means no note; any other value that isn't text is refused, not converted.
core::Result<std::string> read_note(const core::Json& value) {
  if (value.is_null()) return std::string();
  if (!value.is_string()) return std::unexpected(core::fields_error());
  return value.get<std::string>();
}

core::Result<core::Json> hire_employee_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  HireInput input = TAVORO_TRY(core::read_checked_value<&read_hire_input>(argument_at(args, 0)));
  const EmployeeProfile profile = TAVORO_TRY(hire_employee(books, std::move(input)));
  return employee_profile_to_json(profile);
}

core::Result<core::Json> save_employee_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  // Read first, so a malformed note stops the call before the save begins.
  const std::string note = TAVORO_TRY(read_note(argument_at(args, 1)));
  const StoredEmployee saved = TAVORO_TRY(save_employee_as_seen(books, argument_at(args, 0), note));
  return employee_to_json(Employee{.id = saved.id, .data = saved.data, .warnings = {}});
}

}  // namespace

BindingTable hr_employees_bindings() {
  // Static storage keeps the array alive after the return.
  static constexpr MethodBinding kBindings[] = {
      {"hireEmployee", hire_employee_body},
      {"saveEmployee", save_employee_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
