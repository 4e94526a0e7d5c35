// payrollDue and statutoryToRemit.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/payroll_commands.hpp"

namespace tavoro::db {
namespace {

// Arguments are ignored: the list is always the current one.
core::Result<core::Json> payroll_due_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  const std::vector<PayrollDue> dues = TAVORO_TRY(payroll_due_entries(books));
  // Starts as an array, so a book that owes nothing answers [] and not null.
  core::Json out = core::Json::array();
  for (const PayrollDue& due : dues) out.push_back(payroll_due_to_json(due));
  return out;
}

// Ignores its arguments too; the sums per month come ready from statutory_to_remit.
core::Result<core::Json> statutory_to_remit_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json>) {
  return statutory_to_remit(books);
}

}  // namespace

// Each name is paired with its handler, and both handlers take the same three parameters, as the
// table type requires.
BindingTable payroll_due_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"payrollDue", payroll_due_body},
      {"statutoryToRemit", statutory_to_remit_body},
  };
  // The table is static, so it outlives this call for whatever refers into it.
  return kBindings;
}

}  // namespace tavoro::db
