// Payroll's links to exits, answered from HR's exits: the exit and its frozen
// dues for the final pay line, linking and settling it as the run moves, and
// the exit loader the settlement files print from.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/notices/hr_notices.hpp"
#include "db/hr_links/leave_settings.hpp"
#include "db/payroll/exits/final_pay.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {
namespace {

// Gives payroll a table of functions that read and move an exit, with the database as the only
// state they share. The exits row holds the status and the linked run, and exit_actions holds the
// history, matched to a run by the runId inside each action's JSON. link_run ties a run to the
// exit and stores the prepared data, which prepared_on_run reads back and settle needs, so linking
// has to come before settling. A failing step ends its function and passes the error to the
// caller; writes made before it are not undone here.
const AuditAction kAuditHrExitSettled{"hr.exit.settled", FieldClass::Pay};

// The rest of the source after this prefix is the asset's id: "asset:A7" names asset A7.
constexpr std::string_view kAssetSource = "asset:";

// There is no default case, so a compiler that checks switches can point out a status added later.
// Until it gets a case of its own, such a status would read as Cancelled.
PayrollExitStatus payroll_status(ExitStatus status) {
  switch (status) {
    case ExitStatus::Draft:
      return PayrollExitStatus::Draft;
    case ExitStatus::Submitted:
      return PayrollExitStatus::Submitted;
    case ExitStatus::Approved:
      return PayrollExitStatus::Approved;
    case ExitStatus::Settled:
      return PayrollExitStatus::Settled;
    case ExitStatus::Cancelled:
      break;
  }
  return PayrollExitStatus::Cancelled;
}

FinalPayDuesLine dues_line(const DuesLine& line) {
  return FinalPayDuesLine{.item = line.item,
                          .amount = line.amount,
                          .taxable = line.taxable,
                          .nssf = line.nssf,
                          .shif = line.shif,
                          .ahl = line.ahl};
}

// Payroll gets the number of warnings, not their texts, and of the payee only whether it is the
// estate.
FinalPayDues final_pay_dues(const FinalDues& dues) {
  FinalPayDues out{.source_items = dues.source_items,
                   .estate_payee = dues.payee.kind == PayeeKind::Estate,
                   .warnings = dues.warnings.size()};
  // The order here is the order payroll receives the lines in, and a line with a zero amount is
  // passed on too. A new kind of due reaches the final pay only once it is added to this list.
  for (const DuesLine* line :
       {&dues.salary_to_last_day, &dues.leave_pay, &dues.notice_pay, &dues.severance,
        &dues.service_pay, &dues.overtime_due, &dues.reimbursements_due}) {
    out.lines.push_back(dues_line(*line));
  }
  for (const DuesRecovery& recovery : dues.recoveries) {
    out.recoveries.push_back(
        {.source = recovery.source, .amount = recovery.amount, .label = recovery_name(recovery)});
  }
  return out;
}

// The frozen dues are adjusted on the copy handed to payroll; the exit's stored dues stay as they
// were frozen.
core::Result<FinalPayExit> load_final_pay_exit(BooksContext& books, std::string_view exit_id) {
  const Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  FinalPayExit out{.id = exit.id,
                   .employee_id = exit.input.employee_id,
                   .status = payroll_status(exit.status),
                   .last_day = exit.input.last_day,
                   .payroll_run_id = exit.payroll_run_id,
                   .dims = exit.dims};
  // An exit with no frozen dues is still returned, with dues left empty, so the caller has to test
  // for them.
  if (exit.dues) {
    out.dues = final_pay_dues(*exit.dues);
    // An asset handed back or disposed of since the freeze is the business's
    // again: the final pay neither recovers it nor sells it to her.
    std::vector<FinalPayRecovery> recoveries;
    // The list is rebuilt rather than erased from while looping. With recoveries "asset:A7" and
    // "asset:B2", and A7 no longer kept by the leaver, only B2 is carried over, and the order of
    // the rest holds.
    for (FinalPayRecovery& recovery : out.dues->recoveries) {
      if (recovery.source.starts_with(kAssetSource)) {
        const bool kept = TAVORO_TRY(leaver_keeps_asset(
            books, recovery.source.substr(kAssetSource.size()), exit.input.employee_id));
        if (!kept) continue;
      }
      recoveries.push_back(std::move(recovery));
    }
    out.dues->recoveries = std::move(recoveries);
  }
  // The sentence and the record are set together or not at all, so either one tells whether the
  // dues changed.
  const std::optional<DuesChange> change = TAVORO_TRY(dues_change(books, exit));
  if (change) {
    out.dues_change = TAVORO_TRY(dues_change_sentence(exit, *change));
    out.dues_change_record = dues_change_record(*change);
  }
  return out;
}

// The light form of the exit: it skips the dues, the asset lookups and the check for changed dues.
core::Result<PayrollExit> load_payroll_exit_of_hr(BooksContext& books, std::string_view exit_id) {
  const Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  return PayrollExit{.id = exit.id,
                     .employee_id = exit.input.employee_id,
                     .status = payroll_status(exit.status),
                     .last_day = exit.input.last_day,
                     .payroll_run_id = exit.payroll_run_id};
}

// Said as the exit's readers are told it, changed dues included: a settlement
// made over them answers with the same warning.
core::Result<core::Json> exit_view(BooksContext& books, std::string_view exit_id) {
  Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  // The change is noted before redaction, so the note passes through the same redaction as the
  // rest of the exit.
  TAVORO_TRY(note_dues_change(books, exit));
  return serialize_exit(redact_exit(books, std::move(exit)));
}

// The prepared JSON must carry this run's id as "runId", or prepared_on_run will not find it
// later. An earlier link is overwritten without a check.
core::Status link_run(BooksContext& books, std::string_view exit_id, std::string_view run_id,
                      const core::Json& prepared, bool touch) {
  // Without touch the exit keeps its updated_at, but the "payroll" action is recorded in both
  // cases.
  if (touch) {
    const std::string now = TAVORO_TRY(clock_now_text(books));
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE exits SET payroll_run_id=?,updated_at=? WHERE id=?",
                           {std::string(run_id), now, std::string(exit_id)}));
  } else {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE exits SET payroll_run_id=? WHERE id=?",
                           {std::string(run_id), std::string(exit_id)}));
  }
  return record_exit_action(books, exit_id, "payroll", prepared);
}

// The query must take the run id as its one parameter and return a column named id.
core::Result<std::vector<std::string>> ids_of(BooksContext& books, std::string_view sql,
                                              std::string_view run_id) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, {std::string(run_id)}));
  std::vector<std::string> ids;
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    ids.push_back(std::move(id));
  }
  return ids;
}

// With approved_only, exits already settled on the run are left out.
core::Result<std::vector<std::string>> exits_of_run(BooksContext& books, std::string_view run_id,
                                                    bool approved_only) {
  return ids_of(books,
                approved_only ? "SELECT id FROM exits WHERE payroll_run_id=? AND status='approved'"
                              : "SELECT id FROM exits WHERE payroll_run_id=?",
                run_id);
}

// Drafts and submitted exits count as live too. A last day equal to the date is included: from
// 2025-03-31, an exit ending that very day is returned.
core::Result<std::vector<LiveExit>> exits_live_from(BooksContext& books, std::string_view date) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,employee_id,last_day,status FROM exits WHERE status<>'cancelled' AND last_day>=? "
      "ORDER BY id",
      {std::string(date)}));
  std::vector<LiveExit> exits;
  exits.reserve(rows.size());
  for (const RowMap& row : rows) {
    LiveExit exit;
    exit.id = TAVORO_TRY(row_string(row, "id"));
    exit.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
    exit.last_day = TAVORO_TRY(row_string(row, "last_day"));
    const std::string status = TAVORO_TRY(row_string(row, "status"));
    exit.settled = status == "settled";
    exits.push_back(std::move(exit));
  }
  return exits;
}

// Reopening clears payroll_run_id, so the link to the run survives only in the "settled" action.
// DISTINCT keeps an exit with two such actions for the run from being listed twice.
core::Result<std::vector<std::string>> reopened_from_run(BooksContext& books,
                                                         std::string_view run_id) {
  return ids_of(books,
                "SELECT DISTINCT e.id FROM exits e JOIN exit_actions a ON a.exit_id=e.id WHERE "
                "a.kind='settled' AND json_extract(a.data_json,'$.runId')=? AND "
                "e.status='approved' AND e.payroll_run_id IS NULL",
                run_id);
}

core::Result<core::Json> prepared_on_run(BooksContext& books, std::string_view exit_id,
                                         std::string_view run_id) {
  // An event counts only while no other event reverses it; one standing exit event is enough.
  const SqlValue event = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM employee_events e WHERE e.kind='exit' AND "
      "json_extract(e.data_json,'$.exitId')=? AND NOT EXISTS(SELECT 1 FROM employee_events x "
      "WHERE x.reverses_id=e.id)",
      {std::string(exit_id)}));
  if (std::holds_alternative<std::monostate>(event)) {
    return std::unexpected(core::invalid_input(
        "The exit event was reversed. Discard its prepared final pay before continuing"));
  }
  // A run linked more than once has several "payroll" actions. The newest wins, and the id decides
  // between two with the same time.
  const SqlValue data = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT data_json FROM exit_actions WHERE exit_id=? AND kind='payroll' AND "
                   "json_extract(data_json,'$.runId')=? ORDER BY created_at DESC,id DESC LIMIT 1",
                   {std::string(exit_id), std::string(run_id)}));
  const auto* text = std::get_if<std::string>(&data);
  if (text == nullptr) return std::unexpected(core::storage_error());
  // Parsing with exceptions turned off gives a discarded value for broken JSON, which becomes an
  // error result instead of a throw.
  core::Json parsed = core::Json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(core::invalid_database());
  return parsed;
}

// The leave the final pay paid out (or took back) leaves the balance at zero;
// the row's id derives from the exit, run and type, so settling twice adds
// nothing.
core::Status settle_leave(BooksContext& books, const Exit& exit, std::string_view run_id) {
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  // The leave year comes from the last day worked, not from the day the settlement is made.
  const LeaveYear year = TAVORO_TRY(leave_year_of(settings, exit.input.last_day));
  const core::Actor actor = current_actor(books);
  // The dues are read without a test here; settle has already turned away an exit that has none.
  for (const LeaveBalance& balance : exit.dues->leave_balances) {
    if (balance.available_milli == 0) continue;
    const std::string id = core::stable_id("exit-leave|" + exit.id + "|" + std::string(run_id) +
                                           "|" + balance.type_id);
    const std::string now = TAVORO_TRY(clock_now_text(books));
    // The balance is written with its sign flipped: 3500 available is booked as -3500, and an
    // overdrawn -1200 as 1200, so both come to zero.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,"
        "leave_year,source_id,reverses_id,note,actor_id,created_at,claim_id) "
        "VALUES(?,?,?,'exit_settlement',?,?,?,?,NULL,'Final dues settlement',?,?,?) "
        "ON CONFLICT(id) DO NOTHING",
        {id, exit.input.employee_id, balance.type_id, -balance.available_milli, exit.input.last_day,
         year.label, exit.id, actor.id, now, sql_optional_text(current_claim_id(books))}));
    // This action ties the ledger row to its run. reverse_exit_leave_settlement reads it to leave
    // alone rows written for another run.
    core::Json action = core::Json::object();
    action["ledgerId"] = id;
    action["runId"] = run_id;
    TAVORO_TRY(record_exit_action(books, exit.id, "leave", action));
  }
  return {};
}

core::Status settle(BooksContext& books, std::string_view exit_id, std::string_view run_id) {
  const Exit exit = TAVORO_TRY(load_exit(books, exit_id));
  if (!exit.dues) return std::unexpected(core::storage_error());
  TAVORO_TRY(settle_leave(books, exit, run_id));
  // The sales are made before the "settled" action is recorded because that action carries their
  // result.
  core::Json sales = TAVORO_TRY(sell_recovered_assets(books, exit, run_id));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The linked run is not set here; it stays as link_run left it, and reopening after a reversal
  // looks the run up through it.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE exits SET status='settled',updated_at=? WHERE id=?",
                         {now, exit.id}));
  core::Json action = core::Json::object();
  // reopened_from_run and the restoring of a status after a lost claim both find the run through
  // this id.
  action["runId"] = run_id;
  // What the settlement over changed dues left apart stays said on the exit.
  const core::Json prepared = TAVORO_TRY(prepared_on_run(books, exit.id, run_id));
  // The key is tested first because reading a missing key from a const JSON object is undefined.
  if (prepared.contains("duesChange")) action["duesChange"] = prepared["duesChange"];
  if (!sales.empty()) action["assetSales"] = std::move(sales);
  TAVORO_TRY(record_exit_action(books, exit.id, "settled", action));
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, exit.input.employee_id));
  TAVORO_TRY(post_hr_notice(books, employee.data, employee.id, "exit_settlement",
                            "Your final payslip and year-to-date P9 are ready. Payroll "
                            "reference: " +
                                std::string(run_id) + ".",
                            FieldClass::Pay));
  // The audit entry holds the two ids and no amounts.
  core::Json detail = core::Json::object();
  detail["exitId"] = exit.id;
  detail["runId"] = run_id;
  return write_audit_log(books, kAuditHrExitSettled, detail);
}

}  // namespace

// Has to run before payroll asks for an exit through these links. The two reopen functions return
// success without a change when their case does not hold.
void install_exit_payroll_links() {
  install_payroll_exit_loader(load_payroll_exit_of_hr);
  install_payroll_exit_links(PayrollExitLinks{.load = load_final_pay_exit,
                                              .view = exit_view,
                                              .reopen_after_reversal = reopen_exit_after_reversal,
                                              .reopen_after_discard = reopen_exit_after_discard,
                                              .link_run = link_run,
                                              .exits_of_run = exits_of_run,
                                              .reopened_from_run = reopened_from_run,
                                              .prepared_on_run = prepared_on_run,
                                              .settle = settle,
                                              .live_exits_from = exits_live_from});
}

}  // namespace tavoro::db
