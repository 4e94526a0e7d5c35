// employees.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/payroll/employees/employee_list.hpp"
#include "db/payroll/payroll_commands.hpp"

namespace tavoro::db {
namespace {

// A listing that fails is passed on by TAVORO_TRY as the command's own error. Books without
// employees answer with an empty array, not null.
core::Result<core::Json> employees_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json>) {
  const std::vector<Employee> employees = TAVORO_TRY(list_payroll_employees(books));
  core::Json out = core::Json::array();
  for (const Employee& employee : employees) out.push_back(employee_to_json(employee));
  return out;
}

}  // namespace

BindingTable payroll_employee_bindings() {
  // Static storage keeps the array alive after the return, for as long as the program runs.
  static constexpr MethodBinding kBindings[] = {{"employees", employees_body}};
  return kBindings;
}

}  // namespace tavoro::db
