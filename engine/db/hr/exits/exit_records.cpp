// The exit records in their one JSON form: what the commands read, what the
// JSON columns of `exits` hold, and what the view hands out.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/hr/employees/hr_warning_record.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

namespace {

// Declared ahead because the field lists of ExitInput and FinalDues name it as a template
// argument, while its body has to wait for the field lists of the two payee forms below.
core::Result<ExitPayee> as_payee(const core::Json& value);
core::Result<PayrollItem> as_payroll_item(const core::Json& value) {
  return payroll_item_from_json(value);
}

// [date, thousandths]: what expires, or what lapsed, on a day.
template <class DatedDays>
core::Result<DatedDays> as_dated_days(const core::Json& value) {
  // Reads by position, so there must be exactly two entries: ["2025-03-31", 1500] is 1.5 days on
  // that date. A missing or extra entry is refused rather than ignored.
  if (!value.is_array() || value.size() != 2) return std::unexpected(core::fields_error());
  DatedDays dated{};
  dated.date = TAVORO_TRY(core::as_date(value[0]));
  dated.days_milli = TAVORO_TRY(core::as_int<std::int64_t>(value[1]));
  return dated;
}

}  // namespace

// The value stays raw JSON because its type depends on the field it overrides. It is tested when
// used, as override_u32 does for noticeDays, so an override can be read here and still be refused
// later.
constexpr auto record_fields(core::RecordTag<ExitOverride>) {
  using R = ExitOverride;
  using core::member;
  return core::fields(member<&R::field, core::as_text>("field"),
                      member<&R::value, core::as_raw>("value"),
                      member<&R::note, core::as_text>("note"));
}

// The keys must match those that procedure_record_to_json writes, since stored snapshots are read
// back through this list. The overrides here are separate from the ones on ExitInput; the notice
// calculation looks only at the latter.
constexpr auto record_fields(core::RecordTag<ProcedureRecord>) {
  using R = ProcedureRecord;
  using core::member;
  return core::list_fields(
      member<&R::reason_given, core::as_bool>("reasonGiven"),
      member<&R::language, core::as_text>("language"),
      member<&R::hearing_on, core::as_date>("hearingOn"),
      member<&R::representative_allowed, core::as_bool>("representativeAllowed"),
      member<&R::union_notified_on, core::as_date>("unionNotifiedOn"),
      member<&R::labour_officer_notified_on, core::as_date>("labourOfficerNotifiedOn"),
      member<&R::employee_notified_on, core::as_date>("employeeNotifiedOn"),
      member<&R::selection_basis, core::as_text>("selectionBasis"),
      member<&R::contact_attempts, core::as_text_list>("contactAttempts"),
      member<&R::show_cause_on, core::as_date>("showCauseOn"),
      member<&R::performance_warning_on, core::as_date>("performanceWarningOn"),
      member<&R::improvement_period, core::as_text>("improvementPeriod"),
      member<&R::medical_report_on_file, core::as_bool>("medicalReportOnFile"),
      member<&R::alternatives_considered, core::as_text>("alternativesConsidered"),
      member<&R::recovery_contract_clause, core::as_text>("recoveryContractClause"),
      member<&R::written_consent_attachment_id, core::as_text>("writtenConsentAttachmentId"),
      member<&R::overrides, core::as_list<core::as_record<ExitOverride>>>("overrides"));
}

// Reason and notice mode are read through the same word tables that exit_reason_word and
// notice_mode_word write from, so a new enum value needs its word there. The payee has a reader of
// its own because its shape depends on its kind.
constexpr auto record_fields(core::RecordTag<ExitInput>) {
  using R = ExitInput;
  using core::member;
  return core::list_fields(
      member<&R::employee_id, core::as_text>("employeeId"),
      member<&R::reason, core::as_word<ExitReason, kExitReasonWords>>("reason"),
      member<&R::notice_given_on, core::as_date>("noticeGivenOn"),
      member<&R::last_day, core::as_date>("lastDay"),
      member<&R::notice_mode, core::as_word<NoticeMode, kNoticeModeWords>>("noticeMode"),
      member<&R::procedure, core::as_record<ProcedureRecord>>("procedure"),
      member<&R::payee, as_payee>("payee"),
      member<&R::overrides, core::as_list<core::as_record<ExitOverride>>>("overrides"));
}

// An update carries a whole input and not a patch, so the caller sends the unchanged fields too.
constexpr auto record_fields(core::RecordTag<UpdateExitInput>) {
  using R = UpdateExitInput;
  using core::member;
  return core::fields(member<&R::id, core::as_text>("id"),
                      member<&R::input, core::as_record<ExitInput>>("input"));
}

// Reads what procedure_snapshot_text writes. The warnings come back as they were when the snapshot
// was made and are not worked out again on reading.
constexpr auto record_fields(core::RecordTag<ProcedureSnapshot>) {
  using R = ProcedureSnapshot;
  using core::member;
  return core::fields(
      member<&R::procedure, core::as_record<ProcedureRecord>>("procedure"),
      member<&R::overrides, core::as_list<core::as_record<ExitOverride>>>("overrides"),
      member<&R::warnings, core::as_list<core::as_record<HrWarning>>>("warnings"));
}

// Status is read as plain text, with no word table to hold it to a known set; open_clearance_item
// starts each item at "open".
constexpr auto record_fields(core::RecordTag<ClearanceItem>) {
  using R = ClearanceItem;
  using core::member;
  return core::fields(
      member<&R::id, core::as_text>("id"), member<&R::title, core::as_text>("title"),
      member<&R::source, core::as_text>("source"), member<&R::status, core::as_text>("status"),
      member<&R::amount, core::as_amount>("amount"), member<&R::note, core::as_text>("note"));
}

// Serves two readers: read_clearance_input for a command's argument and clearance_input_from_text
// for stored text. Renaming a key would therefore shut out text already stored as well as existing
// callers.
constexpr auto record_fields(core::RecordTag<ClearanceInput>) {
  using R = ClearanceInput;
  using core::member;
  return core::fields(member<&R::exit_id, core::as_text>("exitId"),
                      member<&R::item_id, core::as_text>("itemId"),
                      member<&R::note, core::as_text>("note"));
}

// Who saw them is the action's actor, kept beside the data.
constexpr auto record_fields(core::RecordTag<DuesChangeSeen>) {
  using R = DuesChangeSeen;
  using core::member;
  return core::fields(member<&R::gross, core::as_amount>("gross"),
                      member<&R::net_before_tax, core::as_amount>("netBeforeTax"),
                      member<&R::on, core::as_date>("on"));
}

// Keeps the rates, the basis of each and the pack version beside the dues, so a stored result can
// be explained from its own data.
constexpr auto record_fields(core::RecordTag<DuesBasis>) {
  using R = DuesBasis;
  using core::member;
  return core::fields(
      member<&R::statutory_day_rate, core::as_amount>("statutoryDayRate"),
      member<&R::statutory_day_rate_basis, core::as_text>("statutoryDayRateBasis"),
      member<&R::leave_day_rate, core::as_amount>("leaveDayRate"),
      member<&R::leave_day_rate_basis, core::as_text>("leaveDayRateBasis"),
      member<&R::working_days_per_year, core::as_int<std::uint32_t>>("workingDaysPerYear"),
      member<&R::work_pattern, core::as_list<core::as_int<std::uint8_t>>>("workPattern"),
      member<&R::spell_start, core::as_date>("spellStart"),
      member<&R::continuous_service_from, core::as_date>("continuousServiceFrom"),
      member<&R::pack_version, core::as_text>("packVersion"));
}

constexpr auto record_fields(core::RecordTag<DuesLine>) {
  using R = DuesLine;
  using core::member;
  return core::fields(
      member<&R::amount, core::as_amount>("amount"), member<&R::item, core::as_text>("item"),
      member<&R::taxable, core::as_bool>("taxable"), member<&R::nssf, core::as_bool>("nssf"),
      member<&R::shif, core::as_bool>("shif"), member<&R::ahl, core::as_bool>("ahl"),
      member<&R::verified, core::as_bool>("verified"),
      member<&R::spreading, core::as_bool>("spreading"),
      member<&R::explanation, core::as_text>("explanation"));
}

// Only the label is marked optional, so text stored without it can still be read; recovery_to_json
// writes it each time.
constexpr auto record_fields(core::RecordTag<DuesRecovery>) {
  using R = DuesRecovery;
  using core::member;
  return core::fields(member<&R::source, core::as_text>("source"),
                      member<&R::amount, core::as_amount>("amount"),
                      member<&R::note, core::as_text>("note"),
                      member<&R::consent_on_file, core::as_bool>("consentOnFile"),
                      member<&R::label, core::as_text>("label", core::Presence::Optional));
}

// Leave is counted in whole thousandths of a day, which keeps fractions exact: 2500 is 2.5 days.
constexpr auto record_fields(core::RecordTag<LeaveBalance>) {
  using R = LeaveBalance;
  using core::member;
  return core::fields(
      member<&R::type_id, core::as_text>("typeId"),
      member<&R::accrued_milli, core::as_int<std::int64_t>>("accruedMilli"),
      member<&R::taken_milli, core::as_int<std::int64_t>>("takenMilli"),
      member<&R::adjusted_milli, core::as_int<std::int64_t>>("adjustedMilli"),
      member<&R::available_milli, core::as_int<std::int64_t>>("availableMilli"),
      member<&R::expiring, core::as_list<as_dated_days<LeaveExpiring>>>("expiring"),
      // Dues frozen before balances showed what lapsed have neither.
      member<&R::lapsed_milli, core::as_int<std::int64_t>>("lapsedMilli", core::Presence::Optional),
      member<&R::lapses, core::as_list<as_dated_days<LeaveLapse>>>("lapses",
                                                                   core::Presence::Optional));
}

// A constant pointer to the DuesLine reader, so that the seven lines of FinalDues can name it as a
// template argument in short form.
inline constexpr auto as_dues_line = &core::as_record<DuesLine>;

// The keys must match serialize_final_dues, whose text final_dues_from_text reads back through
// this list. The gross and net totals are read as stored and not added up again from the lines.
constexpr auto record_fields(core::RecordTag<FinalDues>) {
  using R = FinalDues;
  using core::member;
  return core::fields(
      member<&R::basis, core::as_record<DuesBasis>>("basis"),
      member<&R::salary_to_last_day, as_dues_line>("salaryToLastDay"),
      member<&R::leave_days_milli, core::as_int<std::int64_t>>("leaveDaysMilli"),
      member<&R::leave_pay, as_dues_line>("leavePay"),
      member<&R::notice_days, core::as_int<std::uint32_t>>("noticeDays"),
      member<&R::notice_pay, as_dues_line>("noticePay"),
      member<&R::severance, as_dues_line>("severance"),
      member<&R::service_pay, as_dues_line>("servicePay"),
      member<&R::overtime_due, as_dues_line>("overtimeDue"),
      member<&R::reimbursements_due, as_dues_line>("reimbursementsDue"),
      member<&R::recoveries, core::as_list<core::as_record<DuesRecovery>>>("recoveries"),
      member<&R::gross, core::as_amount>("gross"),
      member<&R::deductions_cap_warning, core::as_record<HrWarning>>("deductionsCapWarning"),
      member<&R::payee, as_payee>("payee"),
      member<&R::overrides, core::as_list<core::as_record<ExitOverride>>>("overrides"),
      member<&R::warnings, core::as_list<core::as_record<HrWarning>>>("warnings"),
      member<&R::leave_balances, core::as_list<core::as_record<LeaveBalance>>>("leaveBalances"),
      member<&R::net_before_tax, core::as_amount>("netBeforeTax"),
      member<&R::source_items, core::as_list<as_payroll_item>>("sourceItems"));
}

namespace {

// Used for reading only: it gives the estate form its own field list, and as_payee then moves the
// parts into an ExitPayee.
struct EstatePayee {
  std::string kind{};
  std::string representative{};
  std::vector<std::string> documents{};
};
struct EmployeePayee {
  std::string kind{};
};

constexpr auto record_fields(core::RecordTag<EstatePayee>) {
  using R = EstatePayee;
  using core::member;
  return core::fields(member<&R::kind, core::as_text>("kind"),
                      member<&R::representative, core::as_text>("representative"),
                      member<&R::documents, core::as_text_list>("documents"));
}

constexpr auto record_fields(core::RecordTag<EmployeePayee>) {
  return core::fields(core::member<&EmployeePayee::kind, core::as_text>("kind"));
}

// Tagged by `kind`: the employee form has nothing else, the estate form its two.
// The list form starts with the tag: ["employee"], ["estate", representative, documents].
core::Result<ExitPayee> as_payee(const core::Json& given) {
  // A copy, because the list form is rebuilt as an object below and both forms then share one
  // path. ["estate", "R1", ["D1"]] becomes kind estate, representative R1 and documents ["D1"]. An
  // empty list is not rebuilt and is refused as a non-object.
  core::Json value = given;
  if (given.is_array() && !given.empty()) {
    constexpr std::string_view kNames[] = {"kind", "representative", "documents"};
    // Keeps the index into kNames in range. A shorter list gets through here, with the absent
    // names left for the record reader to judge.
    if (given.size() > std::size(kNames)) return std::unexpected(core::fields_error());
    value = core::Json::object();
    for (std::size_t i = 0; i < given.size(); ++i) value[std::string(kNames[i])] = given[i];
  }
  // The order of these tests matters: on a value that is not an object the [] lookup would throw,
  // and on an object without the key it would add a null kind, so both cases have to be ruled out
  // before it runs.
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) {
    return std::unexpected(core::fields_error());
  }
  const std::string& kind = value["kind"].get_ref<const std::string&>();
  if (kind == "employee") {
    // The record is thrown away; the call is made for its error when the object does not fit the
    // employee form. What comes back is a default ExitPayee, so that default has to stand for the
    // employee.
    TAVORO_TRY(core::read_record<EmployeePayee>(value));
    return ExitPayee{};
  }
  if (kind != "estate") return std::unexpected(core::fields_error());
  EstatePayee estate = TAVORO_TRY(core::read_record<EstatePayee>(value));
  return ExitPayee{.kind = PayeeKind::Estate,
                   .representative = std::move(estate.representative),
                   .documents = std::move(estate.documents)};
}

// A stored column: parsed with repeated names refused, then read as the record.
template <class Record>
core::Result<Record> stored_record(std::string_view text) {
  // Both failures become a storage error, because bad text in a column is a matter of stored data
  // and not something the caller sent. The readers of command arguments below pass on the error
  // they get instead.
  auto value = core::parse_json_refusing_duplicates(text);
  if (!value) return std::unexpected(core::storage_error());
  auto record = core::read_record<Record>(*value);
  if (!record) return std::unexpected(core::storage_error());
  return std::move(*record);
}

core::Json overrides_json(const std::vector<ExitOverride>& overrides) {
  core::Json out = core::Json::array();
  for (const ExitOverride& item : overrides) out.push_back(exit_override_to_json(item));
  return out;
}

core::Json warnings_json(const std::vector<HrWarning>& warnings) {
  core::Json out = core::Json::array();
  for (const HrWarning& warning : warnings) out.push_back(hr_warning_to_json(warning));
  return out;
}

core::Json clearance_json(const std::vector<ClearanceItem>& items) {
  core::Json out = core::Json::array();
  for (const ClearanceItem& item : items) out.push_back(clearance_item_to_json(item));
  return out;
}

core::Json dues_basis_to_json(const DuesBasis& basis) {
  core::Json out = core::Json::object();
  out["statutoryDayRate"] = basis.statutory_day_rate;
  out["statutoryDayRateBasis"] = basis.statutory_day_rate_basis;
  out["leaveDayRate"] = basis.leave_day_rate;
  out["leaveDayRateBasis"] = basis.leave_day_rate_basis;
  out["workingDaysPerYear"] = basis.working_days_per_year;
  out["workPattern"] = basis.work_pattern;
  out["spellStart"] = basis.spell_start;
  out["continuousServiceFrom"] = basis.continuous_service_from;
  out["packVersion"] = basis.pack_version;
  return out;
}

core::Json recovery_to_json(const DuesRecovery& recovery) {
  core::Json out = core::Json::object();
  out["source"] = recovery.source;
  out["amount"] = recovery.amount;
  out["note"] = recovery.note;
  out["consentOnFile"] = recovery.consent_on_file;
  out["label"] = recovery.label;
  return out;
}

}  // namespace

// Words come from the same table the reader uses, so what is written here can be read back.
std::string_view exit_reason_word(ExitReason reason) {
  return core::enum_word(kExitReasonWords, reason);
}
std::string_view notice_mode_word(NoticeMode mode) {
  return core::enum_word(kNoticeModeWords, mode);
}
std::string_view exit_status_word(ExitStatus status) {
  return core::enum_word(kExitStatusWords, status);
}

core::Result<ExitInput> read_exit_input(const core::Json& argument) {
  return core::read_checked_record<ExitInput>(argument);
}
core::Result<UpdateExitInput> read_update_exit_input(const core::Json& argument) {
  return core::read_checked_record<UpdateExitInput>(argument);
}
core::Result<ClearanceInput> read_clearance_input(const core::Json& argument) {
  return core::read_checked_record<ClearanceInput>(argument);
}

core::Result<ProcedureSnapshot> procedure_snapshot_from_text(std::string_view text) {
  return stored_record<ProcedureSnapshot>(text);
}

// Does not go through stored_record because the column holds a bare array, not an object with
// fields. Errors are turned into storage errors in the same way.
core::Result<std::vector<ClearanceItem>> clearance_from_text(std::string_view text) {
  auto value = core::parse_json_refusing_duplicates(text);
  if (!value) return std::unexpected(core::storage_error());
  auto items = core::as_list<core::as_record<ClearanceItem>>(*value);
  if (!items) return std::unexpected(core::storage_error());
  return std::move(*items);
}

// The exact text {} stands for no payee and comes back as an empty optional. Other text has to be
// a full payee: the same braces with a space between them would go on to as_payee and fail for
// want of a kind.
core::Result<std::optional<ExitPayee>> payee_from_text(std::string_view text) {
  if (text == "{}") return std::optional<ExitPayee>();
  auto value = core::parse_json_refusing_duplicates(text);
  if (!value) return std::unexpected(core::storage_error());
  auto payee = as_payee(*value);
  if (!payee) return std::unexpected(core::storage_error());
  return std::optional<ExitPayee>(std::move(*payee));
}

// As with the payee, {} means that no dues are stored, which is success with an empty optional and
// not an error. It is tested first because {} lacks the fields that a FinalDues record is made of.
core::Result<std::optional<FinalDues>> final_dues_from_text(std::string_view text) {
  if (text == "{}") return std::optional<FinalDues>();
  FinalDues dues = TAVORO_TRY(stored_record<FinalDues>(text));
  return std::optional<FinalDues>(std::move(dues));
}

core::Result<ClearanceInput> clearance_input_from_text(std::string_view text) {
  return stored_record<ClearanceInput>(text);
}

core::Result<DuesChangeSeen> dues_change_seen_from_text(std::string_view text) {
  return stored_record<DuesChangeSeen>(text);
}

// Leaves out who saw the change, so the data has just the three fields that
// dues_change_seen_from_text reads.
core::Json dues_change_seen_data(const DuesChangeSeen& seen) {
  return core::Json{{"gross", seen.gross}, {"netBeforeTax", seen.net_before_tax}, {"on", seen.on}};
}

// Writes the value as the raw JSON it holds, so a number stays a number and override_u32 can still
// test its type after a round trip.
core::Json exit_override_to_json(const ExitOverride& item) {
  core::Json out = core::Json::object();
  out["field"] = item.field;
  out["value"] = item.value.value();
  out["note"] = item.note;
  return out;
}

// Every key is written, even for an optional that is empty, so the stored object has the same keys
// whatever was filled in.
core::Json procedure_record_to_json(const ProcedureRecord& p) {
  core::Json out = core::Json::object();
  out["reasonGiven"] = p.reason_given;
  out["language"] = core::optional_json(p.language);
  out["hearingOn"] = core::optional_json(p.hearing_on);
  out["representativeAllowed"] = p.representative_allowed;
  out["unionNotifiedOn"] = core::optional_json(p.union_notified_on);
  out["labourOfficerNotifiedOn"] = core::optional_json(p.labour_officer_notified_on);
  out["employeeNotifiedOn"] = core::optional_json(p.employee_notified_on);
  out["selectionBasis"] = core::optional_json(p.selection_basis);
  out["contactAttempts"] = p.contact_attempts;
  out["showCauseOn"] = core::optional_json(p.show_cause_on);
  out["performanceWarningOn"] = core::optional_json(p.performance_warning_on);
  out["improvementPeriod"] = core::optional_json(p.improvement_period);
  out["medicalReportOnFile"] = p.medical_report_on_file;
  out["alternativesConsidered"] = core::optional_json(p.alternatives_considered);
  out["recoveryContractClause"] = core::optional_json(p.recovery_contract_clause);
  out["writtenConsentAttachmentId"] = core::optional_json(p.written_consent_attachment_id);
  out["overrides"] = overrides_json(p.overrides);
  return out;
}

// The employee form writes its tag alone, even if the other two members hold something, since
// as_payee reads that kind through a one-field record.
core::Json exit_payee_to_json(const ExitPayee& payee) {
  core::Json out = core::Json::object();
  if (payee.kind == PayeeKind::Employee) {
    out["kind"] = "employee";
    return out;
  }
  out["kind"] = "estate";
  out["representative"] = payee.representative;
  out["documents"] = payee.documents;
  return out;
}

core::Json exit_input_to_json(const ExitInput& input) {
  core::Json out = core::Json::object();
  out["employeeId"] = input.employee_id;
  out["reason"] = exit_reason_word(input.reason);
  out["noticeGivenOn"] = core::optional_json(input.notice_given_on);
  out["lastDay"] = input.last_day;
  out["noticeMode"] = notice_mode_word(input.notice_mode);
  out["procedure"] = procedure_record_to_json(input.procedure);
  // Inside the input a missing payee is null, while in the text that payee_from_text reads {}
  // stands for none.
  out["payee"] = input.payee ? exit_payee_to_json(*input.payee) : core::Json(nullptr);
  out["overrides"] = overrides_json(input.overrides);
  return out;
}

core::Json clearance_item_to_json(const ClearanceItem& item) {
  core::Json out = core::Json::object();
  out["id"] = item.id;
  out["title"] = item.title;
  out["source"] = item.source;
  out["status"] = item.status;
  out["amount"] = core::optional_json(item.amount);
  out["note"] = item.note;
  return out;
}

core::Json dues_line_to_json(const DuesLine& line) {
  core::Json out = core::Json::object();
  out["amount"] = line.amount;
  out["item"] = line.item;
  out["taxable"] = line.taxable;
  out["nssf"] = line.nssf;
  out["shif"] = line.shif;
  out["ahl"] = line.ahl;
  out["verified"] = line.verified;
  out["spreading"] = line.spreading;
  out["explanation"] = line.explanation;
  return out;
}

// Must stay in step with the field list of FinalDues: a key left out here would be absent from the
// stored text when the reader looks for it. The same object goes to storage through
// final_dues_text and to the view through serialize_exit.
core::Json serialize_final_dues(const FinalDues& dues) {
  core::Json out = core::Json::object();
  out["basis"] = dues_basis_to_json(dues.basis);
  out["salaryToLastDay"] = dues_line_to_json(dues.salary_to_last_day);
  out["leaveDaysMilli"] = dues.leave_days_milli;
  out["leavePay"] = dues_line_to_json(dues.leave_pay);
  out["noticeDays"] = dues.notice_days;
  out["noticePay"] = dues_line_to_json(dues.notice_pay);
  out["severance"] = dues_line_to_json(dues.severance);
  out["servicePay"] = dues_line_to_json(dues.service_pay);
  out["overtimeDue"] = dues_line_to_json(dues.overtime_due);
  out["reimbursementsDue"] = dues_line_to_json(dues.reimbursements_due);
  core::Json recoveries = core::Json::array();
  for (const DuesRecovery& recovery : dues.recoveries)
    recoveries.push_back(recovery_to_json(recovery));
  out["recoveries"] = std::move(recoveries);
  out["gross"] = dues.gross;
  // Null says that there is no cap warning; the key is there either way.
  out["deductionsCapWarning"] = dues.deductions_cap_warning
                                    ? hr_warning_to_json(*dues.deductions_cap_warning)
                                    : core::Json(nullptr);
  out["payee"] = exit_payee_to_json(dues.payee);
  out["overrides"] = overrides_json(dues.overrides);
  out["warnings"] = warnings_json(dues.warnings);
  out["leaveBalances"] = leave_balances_json(dues.leave_balances);
  out["netBeforeTax"] = dues.net_before_tax;
  core::Json items = core::Json::array();
  // Each item goes through payroll_item_to_json, the partner of the reader that as_payroll_item
  // wraps, so the two have to change together.
  for (const PayrollItem& item : dues.source_items) items.push_back(payroll_item_to_json(item));
  out["sourceItems"] = std::move(items);
  return out;
}

// The noticeDays and warnings at this level are the exit's own and sit apart from those inside
// dues, which belong to the worked-out result.
core::Json serialize_exit(const Exit& exit) {
  core::Json out = core::Json::object();
  out["id"] = exit.id;
  out["input"] = exit_input_to_json(exit.input);
  out["noticeDays"] = exit.notice_days;
  out["status"] = exit_status_word(exit.status);
  // Null keeps an exit that has no dues apart from one whose dues come to zero.
  out["dues"] = exit.dues ? serialize_final_dues(*exit.dues) : core::Json(nullptr);
  out["clearance"] = clearance_json(exit.clearance);
  out["payrollRunId"] = core::optional_json(exit.payroll_run_id);
  out["certificateIssuedOn"] = core::optional_json(exit.certificate_issued_on);
  out["dims"] = core::serialize_dims(exit.dims);
  out["warnings"] = warnings_json(exit.warnings);
  if (exit.dues_change_seen) {
    // Starts from the form that is stored and adds the actor, which that form leaves out, so the
    // view has one key more than the stored data.
    core::Json seen = dues_change_seen_data(*exit.dues_change_seen);
    seen["by"] = exit.dues_change_seen->by;
    out["duesChangeSeen"] = std::move(seen);
  } else {
    out["duesChangeSeen"] = nullptr;
  }
  return out;
}

// The library's dump throws on a string that is not valid UTF-8, so text has to be valid before it
// gets this far; the same goes for the other functions here that return JSON text.
std::string warnings_field_text(const std::vector<HrWarning>& warnings) {
  return warnings_json(warnings).dump();
}

// Takes the parts rather than a ProcedureSnapshot, but its three keys have to be those of that
// record's field list, as procedure_snapshot_from_text reads the result.
std::string procedure_snapshot_text(const ProcedureRecord& procedure,
                                    const std::vector<ExitOverride>& overrides,
                                    const std::vector<HrWarning>& warnings) {
  core::Json out = core::Json::object();
  out["procedure"] = procedure_record_to_json(procedure);
  out["overrides"] = overrides_json(overrides);
  out["warnings"] = warnings_json(warnings);
  return out.dump();
}

std::string clearance_text(const std::vector<ClearanceItem>& items) {
  return clearance_json(items).dump();
}

// No payee gives no text at all, not {}, so the caller has to decide what is stored then.
std::optional<std::string> payee_text(const std::optional<ExitPayee>& payee) {
  if (!payee) return std::nullopt;
  return exit_payee_to_json(*payee).dump();
}

// The result is never {}, since serialize_final_dues always sets its keys, so final_dues_from_text
// cannot mistake stored dues for none.
std::string final_dues_text(const FinalDues& dues) {
  return serialize_final_dues(dues).dump();
}

}  // namespace tavoro::db
