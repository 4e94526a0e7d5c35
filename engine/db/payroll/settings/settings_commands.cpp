// payrollSettings and savePayrollSettings.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/payroll/payroll_commands.hpp"
#include "db/payroll/settings/payroll_settings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> settings_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  return payroll_settings_to_json(TAVORO_TRY(load_payroll_settings(books)));
}

core::Result<core::Json> save_settings_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  return payroll_settings_to_json(TAVORO_TRY(save_payroll_settings(books, argument_at(args, 0))));
}

}  // namespace

BindingTable payroll_settings_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"payrollSettings", settings_body},
      {"savePayrollSettings", save_settings_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
