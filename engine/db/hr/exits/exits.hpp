// Exits: an employee leaving, from the draft that records why and when, with
// the fair-procedure facts the reason asks for and what the leaver must clear,
// through approval to the final pay run that settles it. One `exits` row keeps
// the terms and the rich parts as JSON documents; `exit_actions` is the exit's
// append-only history (clearance completions, approval, payroll, reopening).
// The final dues are computed elsewhere (db/hr/exits/dues); this header keeps
// their stored record so every exit reader shares one form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/raw_json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/payments/salary_advances.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

// ---- word lists ------------------------------------------------------------------
enum class ExitReason : std::uint8_t {
  Resignation,
  Termination,
  SummaryDismissal,
  Redundancy,
  ContractEnd,
  ProbationEnd,
  PoorPerformance,
  Incapacity,
  Retirement,
  Death,
  Abandonment,
  Mutual,
};
inline constexpr std::array<std::string_view, 12> kExitReasonWords{
    "resignation",  "termination",   "summary_dismissal", "redundancy",
    "contract_end", "probation_end", "poor_performance",  "incapacity",
    "retirement",   "death",         "abandonment",       "mutual"};

enum class NoticeMode : std::uint8_t { Worked, PaidInLieu, Waived, RecoveredFromEmployee, None };
inline constexpr std::array<std::string_view, 5> kNoticeModeWords{
    "worked", "paid_in_lieu", "waived", "recovered_from_employee", "none"};

enum class ExitStatus : std::uint8_t { Draft, Submitted, Approved, Settled, Cancelled };
inline constexpr std::array<std::string_view, 5> kExitStatusWords{"draft", "submitted", "approved",
                                                                  "settled", "cancelled"};

std::string_view exit_reason_word(ExitReason reason);
std::string_view notice_mode_word(NoticeMode mode);
std::string_view exit_status_word(ExitStatus status);

// ---- records ---------------------------------------------------------------------
// A change to a computed figure or a departure from a procedure rule, with why.
struct ExitOverride {
  std::string field{};
  core::RawJson value{};
  std::string note{};

  bool operator==(const ExitOverride&) const = default;
};

// The fair-procedure facts; which of them a reason needs is the procedure check's.
struct ProcedureRecord {
  bool reason_given = false;
  std::optional<std::string> language{};
  std::optional<std::string> hearing_on{};
  bool representative_allowed = false;
  std::optional<std::string> union_notified_on{};
  std::optional<std::string> labour_officer_notified_on{};
  std::optional<std::string> employee_notified_on{};
  std::optional<std::string> selection_basis{};
  std::vector<std::string> contact_attempts{};
  std::optional<std::string> show_cause_on{};
  std::optional<std::string> performance_warning_on{};
  std::optional<std::string> improvement_period{};
  bool medical_report_on_file = false;
  std::optional<std::string> alternatives_considered{};
  std::optional<std::string> recovery_contract_clause{};
  std::optional<std::string> written_consent_attachment_id{};
  std::vector<ExitOverride> overrides{};

  bool operator==(const ProcedureRecord&) const = default;
};

enum class PayeeKind : std::uint8_t { Employee, Estate };

// Who receives the final pay: the employee, or (on death) the estate.
struct ExitPayee {
  PayeeKind kind = PayeeKind::Employee;
  std::string representative{};          // estate only
  std::vector<std::string> documents{};  // estate only: attachment ids

  bool operator==(const ExitPayee&) const = default;
};

struct ExitInput {
  std::string employee_id{};
  ExitReason reason = ExitReason::Resignation;
  std::optional<std::string> notice_given_on{};
  std::string last_day{};
  NoticeMode notice_mode = NoticeMode::Worked;
  ProcedureRecord procedure{};
  std::optional<ExitPayee> payee{};
  std::vector<ExitOverride> overrides{};  // figure overrides

  bool operator==(const ExitInput&) const = default;
};

struct UpdateExitInput {
  std::string id{};
  ExitInput input{};
};

// The content of procedure_json.
struct ProcedureSnapshot {
  ProcedureRecord procedure{};
  std::vector<ExitOverride> overrides{};
  std::vector<HrWarning> warnings{};

  bool operator==(const ProcedureSnapshot&) const = default;
};

struct ClearanceItem {
  std::string id{};  // stable over rebuilds of the same exit's list
  std::string title{};
  std::string source{};
  std::string status{"open"};  // "open" or "done"
  std::optional<core::Amount> amount{};
  std::string note{};

  bool operator==(const ClearanceItem&) const = default;
};

// A clearance completion; stored unchanged as the clearance action's data.
struct ClearanceInput {
  std::string exit_id{};
  std::string item_id{};
  std::string note{};

  bool operator==(const ClearanceInput&) const = default;
};

struct DuesBasis {
  core::Amount statutory_day_rate = 0;
  std::string statutory_day_rate_basis{};
  core::Amount leave_day_rate = 0;
  std::string leave_day_rate_basis{};
  std::uint32_t working_days_per_year = 0;
  std::vector<std::uint8_t> work_pattern{};  // rest days, 1 Monday .. 7 Sunday
  std::string spell_start{};
  std::string continuous_service_from{};
  std::string pack_version{};

  bool operator==(const DuesBasis&) const = default;
};

struct DuesLine {
  core::Amount amount = 0;
  std::string item{};
  bool taxable = false;
  bool nssf = false;
  bool shif = false;
  bool ahl = false;
  bool verified = false;
  bool spreading = false;
  std::string explanation{};

  bool operator==(const DuesLine&) const = default;
};

struct DuesRecovery {
  std::string source{};
  core::Amount amount = 0;
  std::string note{};
  // How the letter and the final payslip name it ("Asset LT-07 Dell laptop");
  // empty, the source names it.
  std::string label{};
  bool consent_on_file = false;

  bool operator==(const DuesRecovery&) const = default;
};

// The recovery's name as a person reads it.
inline const std::string& recovery_name(const DuesRecovery& recovery) {
  return recovery.label.empty() ? recovery.source : recovery.label;
}

struct FinalDues {
  DuesBasis basis{};
  DuesLine salary_to_last_day{};
  std::int64_t leave_days_milli = 0;
  DuesLine leave_pay{};
  std::uint32_t notice_days = 0;
  DuesLine notice_pay{};
  DuesLine severance{};
  DuesLine service_pay{};
  DuesLine overtime_due{};
  DuesLine reimbursements_due{};
  std::vector<DuesRecovery> recoveries{};
  core::Amount gross = 0;
  std::optional<HrWarning> deductions_cap_warning{};
  ExitPayee payee{};
  std::vector<ExitOverride> overrides{};
  std::vector<HrWarning> warnings{};
  std::vector<LeaveBalance> leave_balances{};
  core::Amount net_before_tax = 0;
  std::vector<PayrollItem> source_items{};

  bool operator==(const FinalDues&) const = default;
};

// A person's word that they saw the final dues as they then came to, after
// they had moved from those frozen at submission: who, on which day of the
// books and which figures. Kept as an exit action, so it syncs with the exit.
struct DuesChangeSeen {
  std::string by{};
  std::string on{};
  core::Amount gross = 0;
  core::Amount net_before_tax = 0;

  bool operator==(const DuesChangeSeen&) const = default;
};

// The exit as the engine hands it out.
struct Exit {
  std::string id{};
  ExitInput input{};
  std::uint32_t notice_days = 0;
  ExitStatus status = ExitStatus::Draft;
  std::optional<FinalDues> dues{};
  std::vector<ClearanceItem> clearance{};
  std::optional<std::string> payroll_run_id{};
  std::optional<std::string> certificate_issued_on{};
  core::Dims dims{};
  std::vector<HrWarning> warnings{};
  // Set beside the changed-dues warning once a person has seen the figures it
  // names; a later change clears it.
  std::optional<DuesChangeSeen> dues_change_seen{};

  bool operator==(const Exit&) const = default;
};

// ---- reading records --------------------------------------------------------------
// Arguments: the command input check, then the record read strictly; every
// refusal of the record is INVALID_INPUT kCheckFields.
core::Result<ExitInput> read_exit_input(const core::Json& argument);
core::Result<UpdateExitInput> read_update_exit_input(const core::Json& argument);
core::Result<ClearanceInput> read_clearance_input(const core::Json& argument);

// Stored values: a value that does not read is STORAGE_ERROR.
core::Result<ProcedureSnapshot> procedure_snapshot_from_text(std::string_view text);
core::Result<std::vector<ClearanceItem>> clearance_from_text(std::string_view text);
// The exact text {} is none.
core::Result<std::optional<ExitPayee>> payee_from_text(std::string_view text);
core::Result<std::optional<FinalDues>> final_dues_from_text(std::string_view text);
core::Result<ClearanceInput> clearance_input_from_text(std::string_view text);
// The data of a dues_seen action; `by` stays empty, the action's actor names it.
core::Result<DuesChangeSeen> dues_change_seen_from_text(std::string_view text);

// ---- writing records ---------------------------------------------------------------
// Members in declared order, absent optional values as null (Dims leaves them out).
core::Json exit_override_to_json(const ExitOverride& item);
core::Json procedure_record_to_json(const ProcedureRecord& procedure);
core::Json exit_payee_to_json(const ExitPayee& payee);  // kind first
core::Json exit_input_to_json(const ExitInput& input);
core::Json clearance_item_to_json(const ClearanceItem& item);
core::Json dues_line_to_json(const DuesLine& line);
core::Json serialize_final_dues(const FinalDues& dues);
core::Json serialize_exit(const Exit& exit);
// The figures and day, as a dues_seen action stores them.
core::Json dues_change_seen_data(const DuesChangeSeen& seen);

// The compact texts of the JSON columns.
std::string warnings_field_text(const std::vector<HrWarning>& warnings);
std::string procedure_snapshot_text(const ProcedureRecord& procedure,
                                    const std::vector<ExitOverride>& overrides,
                                    const std::vector<HrWarning>& warnings);
std::string clearance_text(const std::vector<ClearanceItem>& items);
// None when no payee is named; the caller stores {}.
std::optional<std::string> payee_text(const std::optional<ExitPayee>& payee);
std::string final_dues_text(const FinalDues& dues);

// ---- small shared operations ---------------------------------------------------------
// Appends an open item whose id is derived from the exit id and the source.
void open_clearance_item(std::vector<ClearanceItem>& items, std::string_view exit_id,
                         std::string_view source, std::string_view title,
                         std::optional<core::Amount> amount = std::nullopt);

// The value of the first override of the field, if any.
const core::Json* find_override(const std::vector<ExitOverride>& overrides, std::string_view field);

// The whole-number override of the field within minimum..maximum, or the
// default when there is none; INVALID_INPUT "Check the override's whole-number
// value and unit" otherwise.
core::Result<std::uint32_t> override_u32(const std::vector<ExitOverride>& overrides,
                                         std::string_view field, std::uint32_t fallback,
                                         std::uint32_t minimum, std::uint32_t maximum);

// Every employee's salary advance balance, no payroll run left out.
core::Result<std::vector<AdvanceBalance>> outstanding_advances(BooksContext& books);

// ---- the view ------------------------------------------------------------------------
// One stored exit with its clearance completions applied; a settled exit whose
// payroll run has been reversed shows as approved without the run. NOT_FOUND
// "Exit not found". Checks no grant.
core::Result<Exit> load_exit(BooksContext& books, std::string_view exit_id);

// Drops the pay side without payroll.view and the sensitive procedure details
// without hr.sensitive. Never fails.
Exit redact_exit(const BooksContext& books, Exit exit);
// The pay warning of an exit not yet settled whose dues changed since they were frozen.
inline constexpr std::string_view kDuesChangedCode = "dues_changed_since_submission";
// A settled exit's word of what its settlement over changed dues left to pay
// or recover apart.
inline constexpr std::string_view kDuesLeftApartCode = "dues_left_after_settlement";
// The word of a recovery the exit's final pay could take only part of.
inline constexpr std::string_view kFinalPayRecoveredApartCode = "final_pay_recovered_apart";
// The word of what a settled exit's final period leaves apart as the facts
// stand now.
inline constexpr std::string_view kFinalPeriodLeftApartCode = "final_period_left_apart";

// ---- history -------------------------------------------------------------------------
// Appends one exit_actions row by the current actor under the write's claim.
core::Status record_exit_action(BooksContext& books, std::string_view exit_id,
                                std::string_view kind, const core::Json& data);

// ---- procedure and notice ---------------------------------------------------------------
// The leaver as employed on the last day: the terms in force then, `active`
// only while the spell has begun and not ended by then.
core::Result<HrEmployee> employee_on_last_day(BooksContext& books, std::string_view employee_id,
                                              std::string_view last_day);

// The notice days that apply, after the noticeDays override.
core::Result<std::uint32_t> exit_notice_days(BooksContext& books, const ExitInput& input,
                                             PayFrequency frequency, const pack_ke::HrPack& pack);

// The procedure warnings for the reason, in their fixed order.
core::Result<std::vector<HrWarning>> check_exit_procedure(BooksContext& books,
                                                          const ExitInput& input);

// ---- start and update checks ------------------------------------------------------------
core::Status check_exit_input(BooksContext& books, const ExitInput& input);
// One live exit per employment spell: once an exit of the spell is submitted,
// approved or settled, no other exit of it may start or be submitted, since
// each would pay the leaver's final month. Drafts may stand side by side.
core::Status check_no_live_exit(BooksContext& books, const ExitInput& input,
                                std::string_view own_id);
// A member may not change their own final pay; an owner may with a note.
core::Status guard_own_final_pay(BooksContext& books, std::string_view employee_id,
                                 std::string_view note);
// NOTE_REQUIRED when there are warnings and the note is blank.
core::Status require_warnings_note(std::size_t warning_count, std::string_view note);

// What the leaver must clear, every item open; reads only.
core::Result<std::vector<ClearanceItem>> exit_clearance_items(BooksContext& books,
                                                              std::string_view exit_id,
                                                              const ExitInput& input);

// ---- writes (inside the caller's write transaction, each ending with its audit
// event and returning the exit reloaded and redacted) ---------------------------------
// What startExit and updateExit work out before their write.
struct ExitDraftValues {
  ExitInput input{};
  std::uint32_t notice_days = 0;
  std::vector<HrWarning> warnings{};
  core::Dims dims{};
};

core::Result<Exit> write_exit_start(BooksContext& books, const ExitDraftValues& values);
core::Result<Exit> write_exit_update(BooksContext& books, std::string_view exit_id,
                                     const ExitDraftValues& values);

// Cancels an exit that has no payroll run: the approval submission withdrawn,
// its exit event reversed, its open offboarding and exit tasks skipped with the
// note, the cancelled action recorded. Claims the exit document itself.
core::Result<Exit> write_exit_cancellation(BooksContext& books, const Exit& exit,
                                           std::string_view note);

// Reverses the exit's unreversed exit events; with a claim id only the one its
// approval under that claim recorded. Stable reversal ids, so a replay adds none.
core::Status write_exit_event_reversal(BooksContext& books, std::string_view exit_id,
                                       std::string_view note,
                                       const std::optional<std::string>& claim_id);

// Records that the current actor saw the changed dues' figures, on the books'
// day; the caller has checked that they changed and are not yet seen.
core::Result<Exit> write_dues_change_seen(BooksContext& books, std::string_view exit_id,
                                          const DuesChangeSeen& seen);

// Marks one clearance item done with how it was cleared.
core::Result<Exit> write_clearance_item(BooksContext& books, const ClearanceInput& input);

}  // namespace tavoro::db
