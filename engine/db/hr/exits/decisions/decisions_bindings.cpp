// submitExit and settleExit; gathering them registers the exit approval kind
// and gives payroll its links to exits.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {
namespace {

using Args = std::span<const core::Json>;

// The note is kept twice, in the audit detail and in the exit's action.
constexpr std::size_t kSettleNoteMaxBytes = 1000;

core::Result<core::Json> submit_exit_body(BooksContext& books, std::string_view, Args args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  return submit_exit(books, action.id, action.note.value_or(""));
}

core::Result<core::Json> settle_exit_body(BooksContext& books, std::string_view, Args args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "payroll.edit"));
  TAVORO_TRY(feature_enabled(books, "final_dues"));
  TAVORO_TRY(feature_enabled(books, "payroll"));
  const std::string note = action.note.value_or("");
  TAVORO_TRY(core::check_text_length(note.size(), kSettleNoteMaxBytes));
  std::optional<SettleExitResult> result;
  // The leaver is read inside the write, so the exit settled is the one whose
  // employee was checked against the caller.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const Exit exit = TAVORO_TRY(load_exit(ctx, action.id));
    TAVORO_TRY(guard_own_final_pay(ctx, exit.input.employee_id, note));
    result = TAVORO_TRY(prepare_final_pay(ctx, exit.id, note));
    return {};
  }));
  return serialize_settle_exit_result(*result);
}

}  // namespace

BindingTable hr_exit_decisions_bindings() {
  register_exit_approval_hook();
  install_exit_payroll_links();
  static constexpr MethodBinding kBindings[] = {
      {"submitExit", submit_exit_body},
      {"settleExit", settle_exit_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
