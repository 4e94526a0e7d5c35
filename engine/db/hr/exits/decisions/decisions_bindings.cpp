// submitExit, settleExit and acknowledgeExitDuesChange; gathering them
// registers the exit approval kind and gives payroll its links to exits.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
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
  const std::string note = action.note.value_or("");
  TAVORO_TRY(core::check_text_length(note.size(), kSettleNoteMaxBytes));
  std::optional<SettleExitResult> result;
  // The switches and the leaver are read inside the write, so the exit settled
  // is the one whose employee was checked against the caller, with final dues
  // and payroll on as it is written.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(feature_enabled(ctx, "final_dues"));
    TAVORO_TRY(feature_enabled(ctx, "payroll"));
    const Exit exit = TAVORO_TRY(load_exit(ctx, action.id));
    TAVORO_TRY(guard_own_final_pay(ctx, exit.input.employee_id, note));
    result = TAVORO_TRY(prepare_final_pay(ctx, exit.id, note));
    return {};
  }));
  return serialize_settle_exit_result(*result);
}

// A person who may decide the exit says they saw the dues as they now stand.
// Figures already seen as they are answer the exit unchanged, so a repeat or a
// second person at once records one word.
core::Result<core::Json> acknowledge_exit_dues_change_body(BooksContext& books, std::string_view,
                                                           Args args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  Exit reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const Exit exit = TAVORO_TRY(load_exit(ctx, action.id));
    const std::optional<DuesChange> change = TAVORO_TRY(dues_change(ctx, exit));
    if (!change) {
      return std::unexpected(
          core::invalid_input("The final dues have not changed since submission"));
    }
    if (change->seen) {
      reply = redact_exit(ctx, exit);
      TAVORO_TRY(note_dues_change(ctx, reply));
      return {};
    }
    const std::string today = TAVORO_TRY(books_today(ctx));
    const DuesChangeSeen seen{
        .by = {}, .on = today, .gross = change->gross, .net_before_tax = change->net_before_tax};
    reply = TAVORO_TRY(write_dues_change_seen(ctx, exit.id, seen));
    TAVORO_TRY(note_dues_change(ctx, reply));
    return {};
  }));
  return serialize_exit(reply);
}

}  // namespace

BindingTable hr_exit_decisions_bindings() {
  register_exit_approval_hook();
  install_exit_payroll_links();
  static constexpr MethodBinding kBindings[] = {
      {"acknowledgeExitDuesChange", acknowledge_exit_dues_change_body},
      {"submitExit", submit_exit_body},
      {"settleExit", settle_exit_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
