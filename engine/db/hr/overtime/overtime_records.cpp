// The records of overtime claims: the argument records, the JSON reply, and the
// reading of a stored row with the status and payroll run worked out from the
// payroll lines that carry it.
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/class_reads.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

// The quoted names are the keys of the JSON argument. They are the same ones
// overtime_input_to_json writes, so a change to one needs the same change in the other.
constexpr auto record_fields(core::RecordTag<OvertimeInput>) {
  using R = OvertimeInput;
  using core::member;
  return core::list_fields(
      member<&R::employee_id, core::as_text>("employeeId"), member<&R::date, core::as_date>("date"),
      member<&R::hours_milli, core::as_int<std::uint32_t>>("hoursMilli"),
      member<&R::overtime_class, core::as_word<OvertimeClass, kOvertimeClassWords>>("class"),
      member<&R::rate_bps, core::as_int<std::uint32_t>>("rateBps"),
      member<&R::note, core::as_text>("note"));
}

// There is no employeeId and no rateBps here, so an argument read this way has no field for naming
// another person or setting a rate.
constexpr auto record_fields(core::RecordTag<MyOvertimeInput>) {
  using R = MyOvertimeInput;
  using core::member;
  return core::list_fields(
      member<&R::date, core::as_date>("date"),
      member<&R::hours_milli, core::as_int<std::uint32_t>>("hoursMilli"),
      member<&R::overtime_class, core::as_word<OvertimeClass, kOvertimeClassWords>>("class"),
      member<&R::note, core::as_text>("note"));
}

namespace {

core::Result<std::uint32_t> claim_u32(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  // The column is read as 64 bits and the cast would wrap silently: -1 would become 4294967295
  // hours or basis points. Such a row is reported as a storage error instead.
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(value);
}

core::Result<std::string> claim_text(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  // The text is copied because row_str gives only a view, and the claim outlives the row it was
  // read from.
  return std::string(text);
}

core::Result<std::optional<std::string>> claim_dimension(const RowMap& row,
                                                         std::string_view column) {
  std::optional<std::string> id = TAVORO_TRY(row_text(row, column));
  // A NULL column means no branch, department or project and passes. A value that is present must
  // be a valid identifier, or the whole claim fails to read.
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

}  // namespace

// This word goes into the class column as well as the JSON, and rows are read back through the
// same table, so renaming one would leave older rows unreadable.
std::string_view overtime_class_word(OvertimeClass overtime_class) {
  return core::enum_word(kOvertimeClassWords, overtime_class);
}

std::string_view overtime_status_word(OvertimeStatus status) {
  return core::enum_word(kOvertimeStatusWords, status);
}

core::Result<OvertimeInput> read_overtime_input(const core::Json& argument) {
  return core::read_checked_record<OvertimeInput>(argument);
}

core::Result<MyOvertimeInput> read_my_overtime_input(const core::Json& argument) {
  return core::read_checked_record<MyOvertimeInput>(argument);
}

core::Json overtime_input_to_json(const OvertimeInput& input) {
  core::Json out = core::Json::object();
  out["employeeId"] = input.employee_id;
  out["date"] = input.date;
  out["hoursMilli"] = input.hours_milli;
  out["class"] = overtime_class_word(input.overtime_class);
  // Null means the caller named no rate. A claim read from its row has the settled rate here,
  // since read_stored_overtime_claim fills it in.
  out["rateBps"] = input.rate_bps ? core::Json(*input.rate_bps) : core::Json(nullptr);
  out["note"] = input.note;
  return out;
}

core::Json overtime_warnings_to_json(const std::vector<HrWarning>& warnings) {
  core::Json out = core::Json::array();
  for (const HrWarning& warning : warnings) out.push_back(hr_warning_to_json(warning));
  return out;
}

// A code not named here counts as general, so a new warning that gives away pay must be added to
// this test.
FieldClasses overtime_warning_classes(std::string_view code) {
  return code == "overtime_not_eligible" ? FieldClass::Pay : FieldClass::General;
}

// Warnings the caller may not read are left out without an error, and the rest keep their order.
std::vector<HrWarning> readable_overtime_warnings(const BooksContext& books,
                                                  const std::vector<HrWarning>& warnings) {
  std::vector<HrWarning> kept;
  for (const HrWarning& warning : warnings) {
    if (caller_reads_classes(books, overtime_warning_classes(warning.code))) {
      kept.push_back(warning);
    }
  }
  return kept;
}

// The warnings are written exactly as the claim holds them. Any narrowing to what a reader may
// see, as readable_overtime_warnings does, has to come before this.
core::Json overtime_claim_to_json(const OvertimeClaim& claim) {
  core::Json out = core::Json::object();
  out["id"] = claim.id;
  out["input"] = overtime_input_to_json(claim.input);
  out["status"] = overtime_status_word(claim.status);
  out["payrollRunId"] = optional_text_json(claim.payroll_run_id);
  out["requesterId"] = claim.requester_id;
  out["dims"] = core::serialize_dims(claim.dims);
  out["warnings"] = overtime_warnings_to_json(claim.warnings);
  return out;
}

core::Json overtime_claims_to_json(const std::vector<OvertimeClaim>& claims) {
  core::Json out = core::Json::array();
  for (const OvertimeClaim& claim : claims) out.push_back(overtime_claim_to_json(claim));
  return out;
}

namespace {

// A claim is carried only by its claimant's lines, and a run carries it from
// the period that holds its day on: the runs from that day are read first, in
// the order of their last days, so the run that paid it is usually the first
// line parsed. The feed asks this of every approved claim a person ever had at
// every run; read over every line of the book it grew with the book squared.
constexpr std::string_view kRecordedFromItsDay =
    "SELECT r.id,r.status FROM overtime_claims o CROSS JOIN payroll_runs r CROSS JOIN "
    "payroll_lines l ON l.run_id=r.id AND l.employee_id=o.employee_id WHERE o.id=?1 AND "
    "r.period_end>=o.date AND r.status IN ('approved','paid') AND r.reversal_entry_id IS NULL AND "
    "l.removed_at IS NULL AND EXISTS(SELECT 1 FROM json_each(l.data_json,'$.input.items') i "
    "WHERE json_extract(i.value,'$.definition.id')=?2) LIMIT 1";

// Any live run of the claimant's carrying it, one past draft first.
constexpr std::string_view kAnyOfTheClaimant =
    "SELECT r.id,r.status FROM overtime_claims o CROSS JOIN payroll_lines l ON "
    "l.employee_id=o.employee_id JOIN payroll_runs r ON r.id=l.run_id WHERE o.id=?1 AND "
    "l.removed_at IS NULL AND r.status IN ('draft','approved','paid') AND r.reversal_entry_id "
    "IS NULL AND EXISTS(SELECT 1 FROM json_each(l.data_json,'$.input.items') i WHERE "
    "json_extract(i.value,'$.definition.id')=?2) ORDER BY CASE r.status WHEN 'draft' THEN 1 "
    "ELSE 0 END LIMIT 1";

}  // namespace

// The narrow query answers for a claim already in an approved or paid run ending on or after its
// day. The wider one runs only when that finds nothing, and picks up draft runs and runs that
// ended before the day. No value means no live run carries the claim.
core::Result<std::optional<OvertimeClaimRun>> overtime_claim_payroll_run(
    BooksContext& books, std::string_view claim_id) {
  // A payroll line names a claim by an item id made of this prefix and the claim's id, so claim c1
  // is looked for as overtime:c1. The payroll side must build it the same way.
  const std::vector<SqlValue> params{std::string(claim_id), "overtime:" + std::string(claim_id)};
  std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, kRecordedFromItsDay, params));
  // Take a claim for 10 March. An approved run ending 31 March is found by the first query. If
  // only a draft run holds it, the first finds nothing and this one returns the draft.
  if (!row) row = TAVORO_TRY(query_first_row(books.connection, kAnyOfTheClaimant, params));
  if (!row) return std::nullopt;
  OvertimeClaimRun run;
  run.run_id = TAVORO_TRY(claim_text(*row, "id"));
  run.status = TAVORO_TRY(claim_text(*row, "status"));
  return run;
}

// This gives only what the row holds: the payroll run and the warnings stay empty, and the status
// may lag behind payroll. derived_claim fills in the rest.
core::Result<OvertimeClaim> read_stored_overtime_claim(const RowMap& row) {
  OvertimeClaim claim;
  claim.id = TAVORO_TRY(claim_text(row, "id"));
  OvertimeInput& input = claim.input;
  input.employee_id = TAVORO_TRY(claim_text(row, "employee_id"));
  input.date = TAVORO_TRY(row_date(row, "date"));
  input.hours_milli = TAVORO_TRY(claim_u32(row, "hours_milli"));
  input.overtime_class = TAVORO_TRY(row_word<OvertimeClass>(row, "class", kOvertimeClassWords));
  input.rate_bps = TAVORO_TRY(claim_u32(row, "rate_bps"));
  input.note = TAVORO_TRY(claim_text(row, "note"));
  claim.status = TAVORO_TRY(row_word<OvertimeStatus>(row, "status", kOvertimeStatusWords));
  claim.requester_id = TAVORO_TRY(claim_text(row, "requester_id"));
  claim.dims.branch = TAVORO_TRY(claim_dimension(row, "branch_id"));
  claim.dims.department = TAVORO_TRY(claim_dimension(row, "department_id"));
  claim.dims.project = TAVORO_TRY(claim_dimension(row, "project_id"));
  return claim;
}

namespace {

// The status and run from the payroll lines, and the warnings against the
// person as they are today.
core::Result<OvertimeClaim> derived_claim(BooksContext& books, const RowMap& row,
                                          std::map<std::string, HrEmployee>& people) {
  OvertimeClaim claim = TAVORO_TRY(read_stored_overtime_claim(row));
  const std::optional<OvertimeClaimRun> run =
      TAVORO_TRY(overtime_claim_payroll_run(books, claim.id));
  // Only an approved claim turns into a paid one. A cancelled or rejected claim keeps its stored
  // status even if a line still carries it, and a draft run leaves the claim approved.
  if (claim.status == OvertimeStatus::Approved && run && run->status != "draft") {
    claim.status = OvertimeStatus::Paid;
  }
  // The run is named even while it is a draft, so an approved claim can show a payroll run before
  // it is paid.
  if (run) claim.payroll_run_id = run->run_id;
  // The claim is checked against the person as its day finds them.
  const std::string key = claim.input.employee_id + "|" + claim.input.date;
  auto person = people.find(key);
  if (person == people.end()) {
    HrEmployee employee =
        TAVORO_TRY(load_leave_employee(books, claim.input.employee_id, claim.input.date));
    person = people.emplace(key, std::move(employee)).first;
  }
  // Warnings are worked out afresh at each read and not stored with the claim, so they can differ
  // from those recorded in the audit event at submission.
  claim.warnings = TAVORO_TRY(check_overtime_claim(books, person->second, claim.input));
  return claim;
}

}  // namespace

core::Result<OvertimeClaim> read_overtime_claim_row(BooksContext& books, const RowMap& row) {
  // A single claim has nothing to share, so it starts with an empty map.
  std::map<std::string, HrEmployee> people;
  return derived_claim(books, row, people);
}

// A list reads each person once, however many claims they have.
core::Result<std::vector<OvertimeClaim>> overtime_claims_from_rows(
    BooksContext& books, const std::vector<RowMap>& rows) {
  // The map lasts for this one call, so the next list sees any change made to an employee in
  // between.
  std::map<std::string, HrEmployee> people;
  std::vector<OvertimeClaim> claims;
  claims.reserve(rows.size());
  for (const RowMap& row : rows) {
    // One row that cannot be read fails the whole list, so a caller never gets a shortened one
    // that looks complete.
    OvertimeClaim claim = TAVORO_TRY(derived_claim(books, row, people));
    claims.push_back(std::move(claim));
  }
  return claims;
}

// Inside a write this must be given the inner books, so that it sees the rows that write has just
// changed. An unknown id is reported as invalid input, not as an empty result.
core::Result<OvertimeClaim> load_overtime_claim(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM overtime_claims WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input("Overtime claim not found"));
  return read_overtime_claim_row(books, *row);
}

}  // namespace tavoro::db
