// The exit as every caller sees it: the stored row with its clearance
// completions applied, then trimmed to what the caller may see.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Warning codes that hide_pay strips for callers without payroll.view. A pay-related code left out
// of this list stays visible to them. Keep the array size equal to the number of entries: too
// small does not compile, too large adds empty codes.
constexpr std::array<std::string_view, 9> kPayWarningCodes{
    "deductions_cap",     "dues_tax_flags_unverified", "dues_spreading_review",
    "service_pay_review", "exit_expired_leave",        kDuesChangedCode,
    kDuesLeftApartCode,   kFinalPayRecoveredApartCode, kFinalPeriodLeftApartCode};

// Enum has to be named at the call because only the return type carries it; N is deduced from the
// word list.
template <class Enum, std::size_t N>
core::Result<Enum> stored_word(const RowMap& row, std::string_view column,
                               const std::array<std::string_view, N>& words) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  const std::optional<Enum> value = core::parse_enum_word<Enum>(words, text);
  // An unknown word fails the whole read rather than falling back to a default reason, mode or
  // status.
  if (!value) return std::unexpected(core::storage_error());
  return *value;
}

// Changes only the exit in memory; clearance_json keeps its items as first written. Recorded
// completions come first and asset disposals second, so a person's own note wins over the memo of
// a ledger entry.
core::Status apply_clearance_completions(BooksContext& books, Exit& exit) {
  // Oldest first, with id settling equal times: when an item was completed twice, the later note
  // overwrites the earlier one.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT data_json FROM exit_actions WHERE exit_id=? AND kind='clearance' "
                     "ORDER BY created_at,id",
                     {SqlValue(exit.id)}));
  for (const RowMap& row : rows) {
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    const ClearanceInput done = TAVORO_TRY(clearance_input_from_text(text));
    const auto item = std::ranges::find(exit.clearance, done.item_id, &ClearanceItem::id);
    // An update rebuilds the stored list but leaves the actions in place, so a completion may name
    // an item that is no longer listed. It is passed over, not treated as an error.
    if (item == exit.clearance.end()) continue;
    item->status = "done";
    item->note = done.note;
  }
  // An asset that left the register (sold to the leaver by her final pay, or
  // disposed of otherwise) is cleared by that disposal while it stands.
  for (ClearanceItem& item : exit.clearance) {
    if (item.status == "done" || !item.source.starts_with("asset:")) continue;
    // The source "asset:A1" gives the asset id "A1", the prefix being six characters long. Only
    // live entries count, so an item cleared by a disposal shows open again once that entry stops
    // being live. With several live ones, the highest seq supplies the note.
    const SqlValue memo = TAVORO_TRY(query_scalar(
        books.connection,
        "SELECT e.memo FROM asset_events v JOIN entries e ON e.id=v.entry_id JOIN entry_state s "
        "ON s.entry_id=e.id WHERE v.asset_id=? AND v.kind IN ('disposal','write_off') AND "
        "s.live=1 ORDER BY e.seq DESC LIMIT 1",
        {SqlValue(item.source.substr(6))}));
    // Without a text memo the item stays open.
    if (const auto* text = std::get_if<std::string>(&memo)) {
      item.status = "done";
      item.note = *text;
    }
  }
  return {};
}

// The view shows a settlement whose run was reversed as reopened before the
// stored row is reopened.
core::Status show_reversed_run_reopened(BooksContext& books, Exit& exit) {
  if (!exit.payroll_run_id) return {};
  const auto reversed = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 FROM payroll_runs WHERE id=? AND reversal_entry_id IS NOT NULL",
      {SqlValue(*exit.payroll_run_id)}));
  if (!reversed) return {};
  // Status and run id change together, so no caller sees an approved exit that still names the
  // reversed run.
  exit.status = ExitStatus::Approved;
  exit.payroll_run_id.reset();
  return {};
}

// Builds the exit from its row, then adjusts it by what other tables say. Any column that does not
// read fails the whole exit. dues_change_seen is not filled here.
core::Result<Exit> exit_from_row(BooksContext& books, std::string id, const RowMap& row) {
  const std::string_view procedure_text = TAVORO_TRY(row_str(row, "procedure_json"));
  const ProcedureSnapshot snapshot = TAVORO_TRY(procedure_snapshot_from_text(procedure_text));
  Exit exit{};
  exit.id = std::move(id);
  // The text {} reads as no dues, which is what write_exit_update stores.
  const std::string_view dues_text = TAVORO_TRY(row_str(row, "dues_json"));
  exit.dues = TAVORO_TRY(final_dues_from_text(dues_text));
  const std::string_view stored_payee = TAVORO_TRY(row_str(row, "payee_json"));
  exit.input.payee = TAVORO_TRY(payee_from_text(stored_payee));
  exit.input.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  exit.input.reason = TAVORO_TRY(stored_word<ExitReason>(row, "reason", kExitReasonWords));
  exit.input.notice_given_on = TAVORO_TRY(row_optional_date(row, "notice_given_on"));
  exit.input.last_day = TAVORO_TRY(row_date(row, "last_day"));
  exit.input.notice_mode =
      TAVORO_TRY(stored_word<NoticeMode>(row, "notice_mode", kNoticeModeWords));
  exit.input.procedure = snapshot.procedure;
  exit.input.overrides = snapshot.overrides;
  const std::int64_t notice_days = TAVORO_TRY(row_int(row, "notice_days"));
  // Checked before the narrowing cast, which would otherwise wrap: -1 would become 4294967295 and
  // 4294967296 would become 0.
  if (notice_days < 0 || notice_days > std::int64_t{0xFFFFFFFF}) {
    return std::unexpected(core::storage_error());
  }
  exit.notice_days = static_cast<std::uint32_t>(notice_days);
  exit.status = TAVORO_TRY(stored_word<ExitStatus>(row, "status", kExitStatusWords));
  const std::string_view stored_clearance = TAVORO_TRY(row_str(row, "clearance_json"));
  exit.clearance = TAVORO_TRY(clearance_from_text(stored_clearance));
  exit.payroll_run_id = TAVORO_TRY(row_text(row, "payroll_run_id"));
  exit.certificate_issued_on = TAVORO_TRY(row_optional_date(row, "certificate_issued_on"));
  exit.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  exit.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  exit.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  exit.warnings = snapshot.warnings;
  // Both steps need the fields read above: the first matches on exit.id and exit.clearance, the
  // second on payroll_run_id.
  TAVORO_TRY(apply_clearance_completions(books, exit));
  TAVORO_TRY(show_reversed_run_reopened(books, exit));
  return exit;
}

bool is_pay_warning(const HrWarning& warning) {
  return std::ranges::find(kPayWarningCodes, warning.code) != kPayWarningCodes.end();
}

// Item notes go along with the amounts, since a note may by now be the memo of a ledger entry.
// Item status stays, so the caller still sees what is open. Only the figure overrides are cleared
// here; those inside the procedure record belong to hide_sensitive.
void hide_pay(Exit& exit) {
  exit.dues.reset();
  exit.dues_change_seen.reset();
  exit.input.overrides.clear();
  for (ClearanceItem& item : exit.clearance) {
    item.amount.reset();
    item.note.clear();
  }
  std::erase_if(exit.warnings, is_pay_warning);
}

// A hidden medical report reads as false, the same as none on file, so the value alone does not
// tell the caller which it is.
void hide_sensitive(Exit& exit) {
  ProcedureRecord& procedure = exit.input.procedure;
  procedure.contact_attempts.clear();
  procedure.selection_basis.reset();
  procedure.show_cause_on.reset();
  procedure.performance_warning_on.reset();
  procedure.improvement_period.reset();
  procedure.alternatives_considered.reset();
  procedure.written_consent_attachment_id.reset();
  procedure.medical_report_on_file = false;
  procedure.overrides.clear();
  for (ClearanceItem& item : exit.clearance) item.note.clear();
  // The input's payee is optional and can be dropped whole. The one inside the dues is not, so
  // there the kind stays and only the representative and documents are emptied.
  if (exit.input.payee && exit.input.payee->kind == PayeeKind::Estate) exit.input.payee.reset();
  if (exit.dues && exit.dues->payee.kind == PayeeKind::Estate) {
    exit.dues->payee.representative.clear();
    exit.dues->payee.documents.clear();
  }
}

}  // namespace

// Returns the exit unredacted, so a result meant for a caller has to pass through redact_exit.
core::Result<Exit> load_exit(BooksContext& books, std::string_view exit_id) {
  const auto row = TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM exits WHERE id=?",
                                              {SqlValue(std::string(exit_id))}));
  if (!row) return std::unexpected(core::not_found("Exit not found"));
  return exit_from_row(books, std::string(exit_id), *row);
}

// The two grants are tested independently and both cuts can apply. Clearance notes survive only
// when the caller holds both.
Exit redact_exit(const BooksContext& books, Exit exit) {
  if (!hr_permission_held(books, "payroll.view")) hide_pay(exit);
  if (!hr_permission_held(books, "hr.sensitive")) hide_sensitive(exit);
  return exit;
}

// The kind is stored unchecked, and readers select on its exact word: a completion filed under
// anything but "clearance" would never be applied. The exits row itself, updated_at included, is
// not touched.
core::Status record_exit_action(BooksContext& books, std::string_view exit_id,
                                std::string_view kind, const core::Json& data) {
  const core::Actor actor = current_actor(books);
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string data_text = TAVORO_TRY(compact_json_text(data));
  const std::optional<std::string> claim = current_claim_id(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  auto inserted =
      sql_execute(books.connection,
                  "INSERT INTO exit_actions(id,exit_id,kind,data_json,claim_id,actor_id,actor_name,"
                  "created_at) VALUES(?,?,?,?,?,?,?,?)",
                  {SqlValue(id), SqlValue(std::string(exit_id)), SqlValue(std::string(kind)),
                   SqlValue(data_text), claim ? SqlValue(*claim) : SqlValue(), SqlValue(actor.id),
                   SqlValue(actor.name), SqlValue(now)});
  if (!inserted) return std::unexpected(core::storage_error());
  return {};
}

}  // namespace tavoro::db
