/*
 * Moves employment events between three forms: JSON, rows of employee_events, and the structs. The
 * record_fields lists drive the JSON readers through read_payroll_record, and the *_to_json
 * functions write the same member names back. An event's data stays raw JSON on its way in and out
 * of the table; read_event_data gives it a typed shape only when a caller asks.
 * insert_employee_event builds the event it returns from the values it stores, and
 * employee_events_of passes each row through read_employee_event_row.
 */
#include "db/hr/events/employee_events.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/actor.hpp"
#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/record_text.hpp"
#include "core/result.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// Binds the enum to its word table at compile time, so the result can be named as a member's
// reader in the lists below.
inline constexpr auto as_event_kind = core::as_word<EventKind, kEventKindWords>;
inline constexpr auto as_frequency = core::as_word<PayFrequency, kPayFrequencyWords>;

core::Result<core::Dims> as_dims(const core::Json& value) {
  return read_dims(value);
}

// An absent value writes no key at all, rather than a null one.
void put_text(core::Json& out, std::string_view key, const std::optional<std::string>& text) {
  if (text) out[std::string(key)] = *text;
}

}  // namespace

// The order here is part of the format, because the data may also come as an array of values by
// position. Moving a line would make position 0 something other than jobTitle and misread such
// arrays.
constexpr auto record_fields(core::RecordTag<EventData>) {
  using R = EventData;
  using core::member;
  return core::list_fields(
      member<&R::job_title, core::as_text>("jobTitle"),
      member<&R::employment_type, read_contract_kind>("employmentType"),
      member<&R::basic_pay, core::as_amount>("basicPay"),
      member<&R::frequency, as_frequency>("frequency"),
      member<&R::recurring_items, &payroll_items_from_json>("recurringItems"),
      member<&R::overtime_eligible, core::as_bool>("overtimeEligible"),
      member<&R::dims, as_dims>("dims"), member<&R::manager_id, core::as_text>("managerId"),
      member<&R::contract_end, core::as_date>("contractEnd"),
      member<&R::contract_id, core::as_text>("contractId"),
      member<&R::probation_end, core::as_date>("probationEnd"),
      member<&R::employee_agreed, core::as_bool>("employeeAgreed"),
      member<&R::status, core::as_text>("status"), member<&R::reason, core::as_text>("reason"),
      member<&R::exit_id, core::as_text>("exitId"));
}

// The data member is taken as any JSON value, so reading an input succeeds even when its data
// would fail read_event_data. A caller that needs a valid payload must run that reader too. The
// order of the members matters here as well, for inputs given as an array.
constexpr auto record_fields(core::RecordTag<EmployeeEventInput>) {
  using R = EmployeeEventInput;
  using core::member;
  return core::list_fields(
      member<&R::employee_id, core::as_text>("employeeId"), member<&R::kind, as_event_kind>("kind"),
      member<&R::effective_date, core::as_date>("effectiveDate"),
      member<&R::data, any_json_value>("data"), member<&R::note, core::as_text>("note"));
}

// Uses the enum's number as an index, so the enum and kEventKindWords must keep the same order:
// StatusChange is 8 and picks "status". A kind added to one must be added at the same place in the
// other.
std::string_view employee_event_kind_name(EventKind kind) {
  return kEventKindWords[static_cast<std::size_t>(kind)];
}

core::Result<core::Json> any_json_value(const core::Json& value) {
  return value;
}

core::Result<ContractKind> read_contract_kind(const core::Json& value) {
  return core::as_word<ContractKind, kContractKindWords>(value);
}

// Indexes by position as well, so ContractKind and kContractKindWords must change together.
std::string_view contract_kind_name(ContractKind kind) {
  return kContractKindWords[static_cast<std::size_t>(kind)];
}

// Narrows seven kinds to three, and the detail is lost. Intern becomes Permanent here, and
// contract_kind_of then gives back ContractKind::Permanent, not Intern.
EmploymentType employment_type_of(ContractKind kind) {
  if (kind == ContractKind::FixedTerm) return EmploymentType::Contract;
  if (kind == ContractKind::Casual) return EmploymentType::Casual;
  return EmploymentType::Permanent;
}

ContractKind contract_kind_of(EmploymentType type) {
  if (type == EmploymentType::Contract) return ContractKind::FixedTerm;
  if (type == EmploymentType::Casual) return ContractKind::Casual;
  return ContractKind::Permanent;
}

// The name passed along with the value is only a label for the record being read; the fields come
// from the record_fields overload for EventData.
core::Result<EventData> read_event_data(const core::Json& value) {
  return payroll_detail::read_payroll_record<EventData>(value, "EventData");
}

// Writes the names that record_fields reads, so a field added to EventData needs a line in both.
// An EventData with nothing set becomes an empty object.
core::Json event_data_to_json(const EventData& data) {
  core::Json out = core::Json::object();
  put_text(out, "jobTitle", data.job_title);
  if (data.employment_type) out["employmentType"] = contract_kind_name(*data.employment_type);
  if (data.basic_pay) out["basicPay"] = *data.basic_pay;
  if (data.frequency) out["frequency"] = serialize_pay_frequency(*data.frequency);
  if (data.recurring_items) {
    core::Json items = core::Json::array();
    for (const PayrollItem& item : *data.recurring_items) {
      items.push_back(payroll_item_to_json(item));
    }
    // An empty list is still written, as an empty array. That differs from an absent one: when
    // applied, the first clears the recurring items and the second keeps them.
    out["recurringItems"] = std::move(items);
  }
  if (data.overtime_eligible) out["overtimeEligible"] = *data.overtime_eligible;
  if (data.dims) out["dims"] = core::serialize_dims(*data.dims);
  put_text(out, "managerId", data.manager_id);
  put_text(out, "contractEnd", data.contract_end);
  put_text(out, "contractId", data.contract_id);
  put_text(out, "probationEnd", data.probation_end);
  if (data.employee_agreed) out["employeeAgreed"] = *data.employee_agreed;
  put_text(out, "status", data.status);
  put_text(out, "reason", data.reason);
  put_text(out, "exitId", data.exit_id);
  return out;
}

core::Result<EmployeeEventInput> read_employee_event_input(const core::Json& value) {
  return payroll_detail::read_payroll_record<EmployeeEventInput>(value, "EmployeeEventInput");
}

core::Json employee_event_input_to_json(const EmployeeEventInput& input) {
  core::Json out = core::Json::object();
  out["employeeId"] = input.employee_id;
  out["kind"] = employee_event_kind_name(input.kind);
  out["effectiveDate"] = input.effective_date;
  out["data"] = input.data;
  out["note"] = input.note;
  return out;
}

core::Json employee_event_to_json(const EmployeeEvent& event) {
  core::Json out = core::Json::object();
  out["id"] = event.id;
  out["input"] = employee_event_input_to_json(event.input);
  // Both link keys are written for every event, whereas event data drops the keys of absent
  // fields.
  out["reversesId"] = optional_text_json(event.reverses_id);
  out["approvalId"] = optional_text_json(event.approval_id);
  out["actorId"] = event.actor_id;
  out["actorName"] = event.actor_name;
  out["createdAt"] = event.created_at;
  out["pendingApproval"] = event.pending_approval;
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : event.warnings) warnings.push_back(hr_warning_to_json(warning));
  out["warnings"] = std::move(warnings);
  return out;
}

// Everything that can fail before the INSERT, such as the id, the clock and the data text, returns
// early, so no row is written in those cases. The payload is not checked against EventData here.
core::Result<EmployeeEvent> insert_employee_event(BooksContext& books,
                                                  const EmployeeEventInput& input,
                                                  const std::optional<std::string>& reverses_id,
                                                  const std::optional<std::string>& approval_id) {
  // Without a session actor the event is put down to the device owner, so each row names someone.
  const core::Actor actor = books.session_actor ? *books.session_actor : core::device_owner_actor();
  std::string id = TAVORO_TRY(new_id(books));
  std::string created_at = TAVORO_TRY(clock_now_text(books));
  // The warnings and the pending flag keep their defaults, an empty list and false. The INSERT has
  // no column for them, so a caller that wants them set does so on the returned event.
  EmployeeEvent event{.id = std::move(id),
                      .input = input,
                      .reverses_id = reverses_id,
                      .approval_id = approval_id,
                      .actor_id = actor.id,
                      .actor_name = actor.name,
                      .created_at = std::move(created_at)};
  const std::string data_text = TAVORO_TRY(compact_json_text(input.data));
  // The eleven values are bound by position and must follow the column list exactly.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,"
      "note,reverses_id,approval_id,actor_id,actor_name,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?)",
      {event.id, input.employee_id, std::string(employee_event_kind_name(input.kind)),
       input.effective_date, data_text, input.note, sql_optional_text(reverses_id),
       sql_optional_text(approval_id), event.actor_id, event.actor_name, event.created_at}));
  return event;
}

namespace {

// Copies the text into a string of its own, because the event outlives the row it was read from.
core::Result<std::string> column_text(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

}  // namespace

core::Result<EmployeeEvent> read_employee_event_row(const RowMap& row) {
  const std::string_view kind_text = TAVORO_TRY(row_str(row, "kind"));
  const std::optional<EventKind> kind =
      core::parse_enum_word<EventKind>(kEventKindWords, kind_text);
  // A word missing from kEventKindWords fails the row, so renaming a word there would make rows
  // stored under the old one unreadable.
  if (!kind) return std::unexpected(core::storage_error());
  EmployeeEvent event;
  event.id = TAVORO_TRY(column_text(row, "id"));
  event.input.employee_id = TAVORO_TRY(column_text(row, "employee_id"));
  event.input.kind = *kind;
  const std::string_view date = TAVORO_TRY(row_str(row, "effective_date"));
  event.input.effective_date = TAVORO_TRY(core::parse_iso_date(date));
  const std::string_view data_text = TAVORO_TRY(row_str(row, "data_json"));
  // Most events are of plain text and numbers, which read without the parser.
  std::optional<core::Json> plain = core::plain_json(data_text);
  // The full parser runs only when the quick reader gives nothing back. It reports bad text as a
  // discarded value, which must be caught before the data is stored in the event.
  core::Json data = plain ? std::move(*plain) : core::parse_json(data_text);
  if (data.is_discarded()) return std::unexpected(core::storage_error());
  event.input.data = std::move(data);
  event.input.note = TAVORO_TRY(column_text(row, "note"));
  // The two links may be absent, so they are read into optionals, unlike the text columns around
  // them.
  event.reverses_id = TAVORO_TRY(row_text(row, "reverses_id"));
  event.approval_id = TAVORO_TRY(row_text(row, "approval_id"));
  event.actor_id = TAVORO_TRY(column_text(row, "actor_id"));
  event.actor_name = TAVORO_TRY(column_text(row, "actor_name"));
  event.created_at = TAVORO_TRY(column_text(row, "created_at"));
  return event;
}

core::Result<std::vector<EmployeeEvent>> employee_events_of(BooksContext& books,
                                                            std::string_view employee_id) {
  std::vector<EmployeeEvent> events;
  // The id settles ties between events with the same date and creation time, so the order is the
  // same on each read. time_before in employee_state.cpp sorts by the same three keys. An employee
  // without events gives an empty list, not an error.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT * FROM employee_events WHERE employee_id=? ORDER BY effective_date,created_at,id",
      {std::string(employee_id)}, [&](RowMap&& row) -> core::Result<RowFlow> {
        EmployeeEvent event = TAVORO_TRY(read_employee_event_row(row));
        events.push_back(std::move(event));
        return RowFlow::Continue;
      }));
  return events;
}

}  // namespace tavoro::db
