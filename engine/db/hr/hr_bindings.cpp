#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/documents/documents_bindings.hpp"
#include "db/hr/employees/employee_bindings.hpp"
#include "db/hr/hr.hpp"
#include "db/hr/views/views_bindings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> save_hr_settings_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const HrSettings saved = TAVORO_TRY(save_hr_settings(books, argument_at(args, 0)));
  return hr_settings_json(saved);
}

core::Result<core::Json> seed_hr_defaults_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  const HrSettings seeded = TAVORO_TRY(seed_hr_defaults(books));
  return hr_settings_json(seeded);
}

}  // namespace

std::span<const BindingTable> hr_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"saveHrSettings", save_hr_settings_body},
      {"seedHrDefaults", seed_hr_defaults_body},
  };
  static const BindingTable kTables[] = {
      kBindings,
      hr_documents_bindings(),
      hr_employees_bindings(),
      hr_views_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
