/*
 * Answers the exit methods named in the table at the end, taking JSON arguments and giving JSON
 * replies. Starting and updating share one path: check_exit_write, then the checks of that method,
 * then draft_values for notice, warnings and dimensions, then the store. Cancelling and clearing
 * load the stored exit first and hand it back unchanged when the work was already done. Those four
 * writes answer through reply_of_write, and the first check that fails ends the method with its
 * error. Reading an exit passes it to note_dues_change and then redacts it for the caller.
 */
#include "db/hr/exits/exits_bindings.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Shared limit for the cancellation reason and the clearance note; each is checked with its own
// refusal message.
constexpr std::size_t kExitNoteMaxBytes = 1000;

// Runs one write step in a transaction and serializes the exit it hands back. A step must use the
// inner books it is given, so that its reads and writes belong to that transaction. The exit
// leaves through the captured local and becomes JSON after the transaction has returned; a failed
// step returns early and no reply is built.
core::Result<core::Json> reply_of_write(
    BooksContext& books, const std::function<core::Result<Exit>(BooksContext&)>& step) {
  Exit reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    reply = TAVORO_TRY(step(inner));
    return {};
  }));
  return serialize_exit(reply);
}

// The checks every draft write runs before anything is loaded; figure
// overrides change pay, so they need payroll.edit and never touch one's own.
core::Status check_exit_write(BooksContext& books, const ExitInput& input) {
  TAVORO_TRY(check_exit_input(books, input));
  // Terms without overrides need no payroll grant. With overrides, the grant is asked before the
  // own-pay guard, so a leaver who lacks it is told about the grant first.
  if (input.overrides.empty()) return {};
  TAVORO_TRY(require_hr_permission(books, "payroll.edit"));
  // The guard takes one text for the whole set, so the notes are joined with spaces: "Agreed" and
  // "Court order" become "Agreed Court order".
  std::string notes;
  for (const ExitOverride& item : input.overrides) {
    if (!notes.empty()) notes += ' ';
    notes += item.note;
  }
  return guard_own_final_pay(books, input.employee_id, notes);
}

// The notice days, the procedure warnings and the dimensions of the leaver on
// the last day.
core::Result<ExitDraftValues> draft_values(BooksContext& books, ExitInput input) {
  // The record for the last day supplies both the pay frequency that the notice rule needs and the
  // dimensions stored on the exit.
  const HrEmployee leaver =
      TAVORO_TRY(employee_on_last_day(books, input.employee_id, input.last_day));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  ExitDraftValues values{};
  values.notice_days = TAVORO_TRY(exit_notice_days(books, input, leaver.input.frequency, pack));
  values.warnings = TAVORO_TRY(check_exit_procedure(books, input));
  values.dims = leaver.dims;
  // Moved last, because the notice and procedure checks above still read the input.
  values.input = std::move(input);
  return values;
}

// Applies the filters that the list's SQL leaves out: status and dimensions.
bool matches(const Exit& exit, const HrQuery& query) {
  if (query.status && exit_status_word(exit.status) != *query.status) return false;
  if (!query.dims) return true;
  // A dimension that is not asked for matches anything. One that is asked for never matches an
  // exit without it: wanting branch "msa" fails against no branch.
  const auto same = [](const std::optional<std::string>& wanted,
                       const std::optional<std::string>& held) {
    return !wanted || wanted == held;
  };
  return same(query.dims->branch, exit.dims.branch) &&
         same(query.dims->department, exit.dims.department) &&
         same(query.dims->project, exit.dims.project);
}

core::Result<core::Json> exits_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  // Each numbered parameter is used twice, so a filter left out binds null and switches its own
  // condition off. Both date bounds are inclusive. The id breaks ties between exits with the same
  // last day, which keeps the order stable.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT id FROM exits WHERE (?1 IS NULL OR employee_id=?1) AND (?2 IS NULL OR "
                     "last_day>=?2) AND (?3 IS NULL OR last_day<=?3) ORDER BY last_day DESC,id",
                     {sql_optional_text(query.employee_id), sql_optional_text(query.start_date),
                      sql_optional_text(query.end_date)}));
  core::Json out = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    // Each exit is loaded in full, since matches needs its status and dimensions. One stored exit
    // that cannot be read fails the whole list.
    Exit exit = TAVORO_TRY(load_exit(books, id));
    if (!matches(exit, query)) continue;
    // Runs before redact_exit, which can take the dues away from a caller without pay access.
    TAVORO_TRY(note_dues_change(books, exit));
    out.push_back(serialize_exit(redact_exit(books, std::move(exit))));
  }
  return out;
}

core::Result<core::Json> get_exit_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  Exit exit = TAVORO_TRY(load_exit(books, id));
  TAVORO_TRY(note_dues_change(books, exit));
  return serialize_exit(redact_exit(books, std::move(exit)));
}

core::Result<core::Json> exit_defaults_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json>) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  core::Json warnings = core::Json::array();
  // The pack is returned either way; an unverified one only adds this warning.
  if (!pack.verified) {
    warnings.push_back(hr_warning_to_json(
        overridable_warning("unverified_hr_defaults",
                            "Check these defaults before using them. Overrides need a note.")));
  }
  return core::Json{{"pack", pack_ke::serialize_hr_pack(pack)}, {"warnings", std::move(warnings)}};
}

// Each write checks what it stands on inside its own transaction, so the
// facts it checked are the ones it writes on.
core::Result<core::Json> start_exit_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  ExitInput input = TAVORO_TRY(read_exit_input(argument_at(args, 0)));
  return reply_of_write(books, [&](BooksContext& inner) -> core::Result<Exit> {
    TAVORO_TRY(check_exit_write(inner, input));
    TAVORO_TRY(check_no_live_exit(inner, input, ""));
    // A copy, because the payee may be filled in and the terms are then moved into the draft,
    // while the captured input stays as it was read.
    ExitInput terms = input;
    // The final pay of a leaver who died goes to the estate, named later.
    if (terms.reason == ExitReason::Death &&
        (!terms.payee || terms.payee->kind == PayeeKind::Employee)) {
      // Also replaces a payee given as the employee; a payee of any other kind is kept as sent.
      terms.payee = ExitPayee{.kind = PayeeKind::Estate, .representative = "", .documents = {}};
    }
    const ExitDraftValues values = TAVORO_TRY(draft_values(inner, std::move(terms)));
    return write_exit_start(inner, values);
  });
}

core::Result<core::Json> update_exit_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const UpdateExitInput update = TAVORO_TRY(read_update_exit_input(argument_at(args, 0)));
  return reply_of_write(books, [&](BooksContext& inner) -> core::Result<Exit> {
    // The own-pay guard in here looks at the employee named in the request. The comparison with
    // the stored employee below makes that the same person; without it, overrides could be checked
    // against one leaver and written on the exit of another.
    TAVORO_TRY(check_exit_write(inner, update.input));
    const Exit stored = TAVORO_TRY(load_exit(inner, update.id));
    if (stored.status != ExitStatus::Draft) {
      return std::unexpected(
          core::invalid_input("Cancel this exit and start another to change submitted terms"));
    }
    if (update.input.employee_id != stored.input.employee_id) {
      return std::unexpected(core::invalid_input("An exit's employee cannot change"));
    }
    // Worked out again from the new terms, so a changed reason or last day also changes the
    // notice, the warnings and the dimensions.
    const ExitDraftValues values = TAVORO_TRY(draft_values(inner, update.input));
    return write_exit_update(inner, stored.id, values);
  });
}

core::Result<core::Json> cancel_exit_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  // A missing note becomes empty and is refused by the next check. That happens before the exit is
  // looked up, so an unknown id without a note hears about the note.
  const std::string note = action.note.value_or("");
  TAVORO_TRY(check_required_text(note, kExitNoteMaxBytes, "Add a reason for cancelling the exit"));
  return reply_of_write(books, [&](BooksContext& inner) -> core::Result<Exit> {
    const Exit exit = TAVORO_TRY(load_exit(inner, action.id));
    if (exit.status == ExitStatus::Settled) {
      return std::unexpected(
          core::invalid_input("Reverse the payroll run before cancelling this exit"));
    }
    // Asked before the payroll checks, so repeating a cancellation answers with the stored exit
    // and writes nothing.
    if (exit.status == ExitStatus::Cancelled) return redact_exit(inner, exit);
    if (exit.payroll_run_id) {
      return std::unexpected(
          core::invalid_input("Discard the prepared final-pay run before cancelling the exit"));
    }
    // A run of her final period recorded while the exit stood paid her only
    // to the last day, or left her days to the final pay; she stays on, and
    // no later run pays those days.
    const std::string month_first = exit.input.last_day.substr(0, 8) + "01";
    // Looks for a standing regular run of the employee's pay frequency that overlaps the span from
    // the first of the month to the last day, and that either has no kept line for them or has one
    // with a warning starting "Leaves ". For a last day of 2024-03-20, a March run with no line
    // for them blocks the cancellation; a February run ends before 2024-03-01 and does not count.
    constexpr std::string_view kCutRunSql =
        "SELECT 1 FROM payroll_runs r WHERE r.kind='regular' AND " TAVORO_RUN_STANDING
        " AND r.status<>'discarded' AND r.period_end>=? AND "
        "r.period_start<=? AND r.frequency=(SELECT json_extract(data_json,'$.frequency') FROM "
        "employees WHERE id=?) AND (NOT EXISTS(SELECT 1 FROM payroll_lines l WHERE "
        "l.run_id=r.id AND l.employee_id=? AND l.removed_at IS NULL) OR EXISTS(SELECT 1 FROM "
        "payroll_lines l, json_each(l.data_json,'$.warnings') w WHERE l.run_id=r.id AND "
        "l.employee_id=? AND l.removed_at IS NULL AND w.value LIKE 'Leaves %')) LIMIT 1";
    // The values bind by position: the two dates, then the employee three times, for the
    // frequency, the absent line and the warned line.
    const SqlValue cut = TAVORO_TRY(query_scalar(
        inner.connection, kCutRunSql,
        {SqlValue(month_first), SqlValue(exit.input.last_day), SqlValue(exit.input.employee_id),
         SqlValue(exit.input.employee_id), SqlValue(exit.input.employee_id)}));
    // The query selects the constant 1, so an empty value can only mean that no run matched.
    if (!std::holds_alternative<std::monostate>(cut)) {
      return std::unexpected(
          core::invalid_input("Reverse the payroll run before cancelling this exit"));
    }
    return write_exit_cancellation(inner, exit, note);
  });
}

core::Result<core::Json> complete_clearance_item_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const ClearanceInput input = TAVORO_TRY(read_clearance_input(argument_at(args, 0)));
  TAVORO_TRY(feature_enabled(books, "final_dues"));
  return reply_of_write(books, [&](BooksContext& inner) -> core::Result<Exit> {
    // The status is not asked in this step; the tests clear an item on a settled exit.
    const Exit exit = TAVORO_TRY(load_exit(inner, input.exit_id));
    const auto item = std::ranges::find(exit.clearance, input.item_id, &ClearanceItem::id);
    if (item == exit.clearance.end()) {
      return std::unexpected(core::not_found("Clearance item not found"));
    }
    // Done once: a repeat changes nothing, whatever its note.
    if (item->status == "done") return redact_exit(inner, exit);
    // Checked after the lookup and the repeat, so a blank note matters only for an item that
    // exists and is still to be cleared.
    TAVORO_TRY(
        check_required_text(input.note, kExitNoteMaxBytes, "Record how the item was cleared"));
    return write_clearance_item(inner, input);
  });
}

}  // namespace

// Maps the method names that callers send to the functions above. The table is static, so its rows
// stay alive after the call returns.
BindingTable hr_exits_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"cancelExit", cancel_exit_body},     {"completeClearanceItem", complete_clearance_item_body},
      {"exitDefaults", exit_defaults_body}, {"exits", exits_body},
      {"getExit", get_exit_body},           {"startExit", start_exit_body},
      {"updateExit", update_exit_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
