// The records of leave requests: the argument records the commands read, the
// stored frozen count, and the row reader.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/optional_json.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "db/hr/employees/hr_warning_record.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_requests/leave_writes.hpp"

namespace tavoro::db {

// Ties each member to its key and reader; the tag type picks the overload. The order matters too:
// employeeId has to stay first, because read_my_leave_request_input puts its empty employee at the
// front of an argument given as an array.
constexpr auto record_fields(core::RecordTag<LeaveRequestInput>) {
  using R = LeaveRequestInput;
  using core::member;
  return core::list_fields(member<&R::employee_id, core::as_text>("employeeId"),
                           member<&R::type_id, core::as_text>("typeId"),
                           member<&R::start_date, core::as_date>("startDate"),
                           member<&R::end_date, core::as_date>("endDate"),
                           member<&R::half_start, core::as_bool>("halfStart"),
                           member<&R::half_end, core::as_bool>("halfEnd"),
                           member<&R::reason, core::as_text>("reason"),
                           member<&R::attachment_id, core::as_text>("attachmentId"),
                           member<&R::expected_return_date, core::as_date>("expectedReturnDate"),
                           member<&R::override_note, core::as_text>("overrideNote"));
}

constexpr auto record_fields(core::RecordTag<ShortenLeaveInput>) {
  using R = ShortenLeaveInput;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::actual_end_date, core::as_date>("actualEndDate"),
                           member<&R::note, core::as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<MyPeriodQuery>) {
  using R = MyPeriodQuery;
  using core::member;
  return core::list_fields(member<&R::start_date, core::as_date>("startDate"),
                           member<&R::end_date, core::as_date>("endDate"));
}

constexpr auto record_fields(core::RecordTag<HrDecision>) {
  using R = HrDecision;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::approve, core::as_bool>("approve"),
                           member<&R::note, core::as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<HrAction>) {
  using R = HrAction;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::note, core::as_text>("note"));
}

// ---- the frozen count as stored ----------------------------------------------------

constexpr auto record_fields(core::RecordTag<LeaveSplit>) {
  using R = LeaveSplit;
  using core::member;
  // These keys must match the ones split_json writes, or counts already stored can no longer be
  // read.
  return core::fields(member<&R::leave_year, core::as_text>("leaveYear"),
                      member<&R::days_milli, core::as_int<std::uint32_t>>("daysMilli"),
                      member<&R::pay_bps, core::as_int<std::uint32_t>>("payBps"));
}

constexpr auto record_fields(core::RecordTag<LeavePreview>) {
  using R = LeavePreview;
  using core::member;
  // The day count is read as unsigned, the balance as signed, since a balance can fall below zero.
  // The keys are those leave_preview_to_json writes.
  return core::fields(
      member<&R::days_milli, core::as_int<std::uint32_t>>("daysMilli"),
      member<&R::split, core::as_list<core::as_record<LeaveSplit>>>("split"),
      member<&R::balance_after_milli, core::as_int<std::int64_t>>("balanceAfterMilli"),
      member<&R::warnings, core::as_list<core::as_record<HrWarning>>>("warnings"));
}

namespace {

// The keys of this object are leave years, not fixed names, so it can't be described by a field
// list and is read by hand. Anything but an object is refused, and the first value that does not
// fit an unsigned 32-bit number fails the whole map.
core::Result<LeaveUsedBefore> as_used_before(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  LeaveUsedBefore out;
  for (const auto& [year, days] : value.items()) {
    const std::uint32_t read = TAVORO_TRY(core::as_int<std::uint32_t>(days));
    out.emplace(year, read);
  }
  return out;
}

// The halfway form between the stored text and FrozenCount. The leave type is held as raw JSON
// because it has a reader of its own, which read_frozen_count runs as a second step.
struct StoredFrozenCount {
  LeavePreview preview{};
  core::RawJson ty{};
  std::vector<std::uint8_t> rest_days{};
  LeaveUsedBefore used_before{};
};

constexpr auto record_fields(core::RecordTag<StoredFrozenCount>) {
  using R = StoredFrozenCount;
  using core::member;
  // The keys follow frozen_count_to_json, underscores included, although the records inside use
  // camel case. They are part of the stored format, so renaming one breaks the reading of existing
  // rows.
  return core::fields(member<&R::preview, core::as_record<LeavePreview>>("preview"),
                      member<&R::ty, core::as_raw>("ty"),
                      member<&R::rest_days, core::as_list<core::as_int<std::uint8_t>>>("rest_days"),
                      member<&R::used_before, as_used_before>("used_before"));
}

core::Json split_json(const std::vector<LeaveSplit>& split) {
  // Started as an array on purpose: a default JSON value is null, and an empty split would then be
  // written as null instead of an empty list.
  core::Json out = core::Json::array();
  for (const LeaveSplit& line : split) {
    core::Json item = core::Json::object();
    item["leaveYear"] = line.leave_year;
    item["daysMilli"] = line.days_milli;
    item["payBps"] = line.pay_bps;
    out.push_back(std::move(item));
  }
  return out;
}

// A column without a value passes as empty. A value that is there must be a well-formed
// identifier, otherwise reading the whole row fails.
core::Result<std::optional<std::string>> stored_dimension(const RowMap& row,
                                                          std::string_view column) {
  std::optional<std::string> id = TAVORO_TRY(row_text(row, column));
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

}  // namespace

std::string_view leave_status_word(LeaveStatus status) {
  return core::enum_word(kLeaveStatusWords, status);
}

core::Result<LeaveRequestInput> read_hr_leave_request_input(const core::Json& argument) {
  return core::read_checked_record<LeaveRequestInput>(argument);
}

// The employee's own request is HR's record without the employee: read as
// that record with the employee left empty, refusing one given.
core::Result<LeaveRequestInput> read_my_leave_request_input(const core::Json& argument) {
  // The key alone is enough for refusal, even with null as its value. The general input check runs
  // first, so when both would fail its error is the one reported.
  if (argument.is_object() && argument.contains("employeeId")) {
    TAVORO_TRY(core::check_command_input(argument));
    return std::unexpected(core::fields_error());
  }
  // Works on a copy, as the argument is const. An object gets a null employeeId. An array is read
  // by position, so null goes in front and nine values become ten, each in its right place. Any
  // other shape goes on unchanged for the record reader to judge.
  core::Json with_employee = argument;
  if (argument.is_object()) {
    with_employee["employeeId"] = nullptr;
  } else if (argument.is_array()) {
    with_employee.insert(with_employee.begin(), core::Json(nullptr));
  }
  return core::read_checked_record<LeaveRequestInput>(with_employee);
}

core::Result<ShortenLeaveInput> read_shorten_leave_input(const core::Json& argument) {
  return core::read_checked_record<ShortenLeaveInput>(argument);
}

core::Result<HrDecision> read_hr_decision_input(const core::Json& argument) {
  return core::read_checked_record<HrDecision>(argument);
}

core::Result<HrAction> read_hr_action(const core::Json& argument) {
  return core::read_checked_record<HrAction>(argument);
}

// Only a null argument stands for no period and gives a default query. Everything else, an empty
// object included, goes through read_period and its checks.
core::Result<MyPeriodQuery> read_optional_period(const core::Json& argument) {
  if (argument.is_null()) return MyPeriodQuery{};
  return read_period(argument);
}

core::Result<MyPeriodQuery> read_period(const core::Json& argument) {
  return core::read_checked_record<MyPeriodQuery>(argument);
}

// Uses the same keys as the field list of LeaveRequestInput, so the two have to change together.
// Every key is written, also for members that hold no value.
core::Json leave_request_input_to_json(const LeaveRequestInput& input) {
  core::Json out = core::Json::object();
  out["employeeId"] = core::optional_json(input.employee_id);
  out["typeId"] = input.type_id;
  out["startDate"] = input.start_date;
  out["endDate"] = input.end_date;
  out["halfStart"] = input.half_start;
  out["halfEnd"] = input.half_end;
  out["reason"] = input.reason;
  out["attachmentId"] = core::optional_json(input.attachment_id);
  out["expectedReturnDate"] = core::optional_json(input.expected_return_date);
  out["overrideNote"] = core::optional_json(input.override_note);
  return out;
}

// This JSON is also embedded in the stored count by frozen_count_to_json, so a changed key or unit
// here changes what is kept in the database and must still suit the reader.
core::Json leave_preview_to_json(const LeavePreview& preview) {
  core::Json out = core::Json::object();
  out["daysMilli"] = preview.days_milli;
  out["split"] = split_json(preview.split);
  out["balanceAfterMilli"] = preview.balance_after_milli;
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : preview.warnings) warnings.push_back(hr_warning_to_json(warning));
  out["warnings"] = std::move(warnings);
  return out;
}

// The counterpart of read_frozen_count: what is written here has to be readable there. The leave
// type is stored whole beside the count, so a later read takes it from the request and not from
// the type as it then stands.
core::Json frozen_count_to_json(const FrozenCount& frozen) {
  core::Json out = core::Json::object();
  out["preview"] = leave_preview_to_json(frozen.preview);
  out["ty"] = leave_type_to_json(frozen.ty);
  core::Json rest = core::Json::array();
  for (const std::uint8_t day : frozen.rest_days) rest.push_back(day);
  out["rest_days"] = std::move(rest);
  // Made an object explicitly, because with no years the loop adds nothing and the value would
  // stay null, which as_used_before refuses.
  core::Json used = core::Json::object();
  for (const auto& [year, days] : frozen.used_before) used[year] = days;
  out["used_before"] = std::move(used);
  return out;
}

// Reads the stored text in three steps: parse, record, leave type. Each failure becomes a storage
// error, since the inner readers report errors meant for a caller's input, while here the text
// comes from the database.
core::Result<FrozenCount> read_frozen_count(std::string_view text) {
  const core::Json value = core::parse_json(text);
  if (value.is_discarded()) return std::unexpected(core::storage_error());
  // Members this code does not know are skipped, so a stored count with additional keys still
  // loads. Missing or misshapen known ones are still reported through the result.
  auto stored = core::read_record<StoredFrozenCount>(value, core::UnknownMembers::Ignored);
  if (!stored) return std::unexpected(core::storage_error());
  // The type goes through the same reader as a leave type given as input, so a stored type that
  // reader refuses makes the whole count unreadable.
  auto type = read_leave_type_input(stored->ty.value());
  if (!type) return std::unexpected(core::storage_error());
  return FrozenCount{.preview = std::move(stored->preview),
                     .ty = std::move(*type),
                     .rest_days = std::move(stored->rest_days),
                     .used_before = std::move(stored->used_before)};
}

// Builds the request from a row holding all columns of leave_requests, looked up by name. The
// first column that can't be read ends it with that error, so no half-filled request is returned.
core::Result<StoredLeaveRequest> read_leave_request_row(const RowMap& row) {
  StoredLeaveRequest out;
  // Despite its name the column holds the whole frozen count: preview, leave type, rest days and
  // days used before. The view points into the row, which outlives the parsing.
  const std::string_view split = TAVORO_TRY(row_str(row, "split_json"));
  out.frozen = TAVORO_TRY(read_frozen_count(split));
  out.id = TAVORO_TRY(row_string(row, "id"));
  out.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  out.type_id = TAVORO_TRY(row_string(row, "type_id"));
  out.start_date = TAVORO_TRY(row_date(row, "start_date"));
  out.end_date = TAVORO_TRY(row_date(row, "end_date"));
  const std::int64_t half_start = TAVORO_TRY(row_int(row, "half_start"));
  const std::int64_t half_end = TAVORO_TRY(row_int(row, "half_end"));
  // Flags are stored as integers, and any value other than zero counts as set.
  out.half_start = half_start != 0;
  out.half_end = half_end != 0;
  out.reason = TAVORO_TRY(row_string(row, "reason"));
  out.attachment_id = TAVORO_TRY(row_text(row, "attachment_id"));
  out.expected_return_date = TAVORO_TRY(row_optional_date(row, "expected_return_date"));
  out.override_note = TAVORO_TRY(row_text(row, "override_note"));
  out.status = TAVORO_TRY(row_word<LeaveStatus>(row, "status", kLeaveStatusWords));
  // Empty as long as no earlier end is recorded. The overlap queries then fall back on end_date,
  // so the planned end is kept beside the actual one and not overwritten.
  out.actual_end_date = TAVORO_TRY(row_optional_date(row, "actual_end_date"));
  out.requester_id = TAVORO_TRY(row_string(row, "requester_id"));
  out.dims.branch = TAVORO_TRY(stored_dimension(row, "branch_id"));
  out.dims.department = TAVORO_TRY(stored_dimension(row, "department_id"));
  out.dims.project = TAVORO_TRY(stored_dimension(row, "project_id"));
  return out;
}

// Keeps the order of the rows. One unreadable row fails the whole list, so a caller never gets a
// list with requests silently left out.
core::Result<std::vector<StoredLeaveRequest>> read_leave_request_rows(
    const std::vector<RowMap>& rows) {
  std::vector<StoredLeaveRequest> out;
  out.reserve(rows.size());
  for (const RowMap& row : rows) {
    StoredLeaveRequest request = TAVORO_TRY(read_leave_request_row(row));
    out.push_back(std::move(request));
  }
  return out;
}

core::Result<StoredLeaveRequest> load_leave_request(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM leave_requests WHERE id=?", {std::string(id)}));
  // An unknown id is reported as invalid input with a message, unlike an unreadable count, which
  // is a storage error.
  if (!row) return std::unexpected(core::invalid_input("Leave request not found"));
  return read_leave_request_row(*row);
}

}  // namespace tavoro::db
