// payrollPayItems and savePayrollPayItem.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/payroll_commands.hpp"

namespace tavoro::db {
namespace {

// A saved row that cannot be read fails the whole answer through TAVORO_TRY, so the caller gets an
// error and never a shortened catalogue.
core::Result<core::Json> pay_items_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json>) {
  const std::vector<PayItemDefinition> items = TAVORO_TRY(default_pay_items(books));
  core::Json out = core::Json::array();
  for (const PayItemDefinition& item : items) out.push_back(pay_item_definition_to_json(item));
  return out;
}

// The answer is the definition as it was stored, written with all its keys, so an optional member
// left out of the argument comes back as null.
core::Result<core::Json> save_pay_item_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const PayItemDefinition saved = TAVORO_TRY(save_payroll_pay_item(books, argument_at(args, 0)));
  return pay_item_definition_to_json(saved);
}

}  // namespace

BindingTable payroll_pay_item_bindings() {
  // Static storage keeps the entries alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"payrollPayItems", pay_items_body},
      {"savePayrollPayItem", save_pay_item_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
