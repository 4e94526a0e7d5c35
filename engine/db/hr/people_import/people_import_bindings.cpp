/*
 * Exposes the employee CSV import as one entry in a binding table: the bound body takes the CSV
 * text from its first argument, runs the import against the given books and answers with the
 * serialized result, passing on an error from either step.
 */
#include "db/hr/people_import/people_import_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/people_import/employee_import.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> import_employees_csv_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const EmployeeImportResult result = TAVORO_TRY(import_employees_csv(books, text));
  return serialize_employee_import_result(result);
}

}  // namespace

BindingTable hr_people_import_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"importEmployeesCsv", import_employees_csv_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
