// payrollSettings and savePayrollSettings.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/payroll/payroll_commands.hpp"
#include "db/payroll/settings/payroll_settings.hpp"

namespace tavoro::db {
namespace {

// Arguments are ignored. A book with nothing saved answers the defaults, without storing them.
core::Result<core::Json> settings_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  const PayrollSettings settings = TAVORO_TRY(load_payroll_settings(books));
  return payroll_settings_to_json(settings);
}

core::Result<core::Json> save_settings_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  // The answer is built from what the save returned, by the same converter as payrollSettings, so
  // the two methods answer alike.
  const PayrollSettings saved = TAVORO_TRY(save_payroll_settings(books, argument_at(args, 0)));
  return payroll_settings_to_json(saved);
}

}  // namespace

BindingTable payroll_settings_bindings() {
  // Static storage lets the array outlive the call that returns a table made from it.
  static constexpr MethodBinding kBindings[] = {
      {"payrollSettings", settings_body},
      {"savePayrollSettings", save_settings_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
