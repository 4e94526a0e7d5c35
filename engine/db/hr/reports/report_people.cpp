#include "db/hr/reports/report_people.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/record_text.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Fixed fragments only: the employee named is always a bound parameter.
std::string one_employee(const std::optional<std::string>& employee_id, std::string_view column) {
  return employee_id ? " AND " + std::string(column) + "=?" : "";
}

std::vector<SqlValue> employee_param(const std::optional<std::string>& employee_id) {
  if (!employee_id) return {};
  return {SqlValue(*employee_id)};
}

core::Result<std::optional<std::string>> optional_column(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Columns: id, name, startDate, endDate, dims, contractEnd, probationEnd,
// continuousServiceFrom, the work permit's expiresOn.
core::Result<StoredEmployee> read_report_person(const ColumnRow& row) {
  StoredEmployee employee;
  const std::string_view id = TAVORO_TRY(row.text(0));
  const std::string_view name = TAVORO_TRY(row.text(1));
  const std::string_view start = TAVORO_TRY(row.text(2));
  const std::string_view dims_text = TAVORO_TRY(row.text(4));
  employee.id = std::string(id);
  EmployeeInput& record = employee.data;
  record.name = std::string(name);
  record.start_date = std::string(start);
  record.end_date = TAVORO_TRY(optional_column(row, 3));
  auto dims = read_dims(core::parse_json(dims_text));
  if (!dims) return std::unexpected(core::storage_error());
  record.dims = std::move(*dims);
  record.contract_end = TAVORO_TRY(optional_column(row, 5));
  record.probation_end = TAVORO_TRY(optional_column(row, 6));
  record.continuous_service_from = TAVORO_TRY(optional_column(row, 7));
  const std::optional<std::string> permit_expiry = TAVORO_TRY(optional_column(row, 8));
  if (permit_expiry) record.work_permit = WorkPermit{.expires_on = *permit_expiry};
  return employee;
}

// The kinds that start or end a spell, move someone between dimensions or set
// the contract and probation ends; of the others only whether they stand
// matters. Data is read only of the kinds that carry what the reports use.
bool kind_read(EventKind kind) {
  switch (kind) {
    case EventKind::Hire:
    case EventKind::Rehire:
    case EventKind::Exit:
    case EventKind::Transfer:
    case EventKind::Contract:
    case EventKind::ProbationConfirm:
    case EventKind::ProbationExtend:
    case EventKind::Reversal:
      return true;
    default:
      return false;
  }
}

// One stored event, its data only when the statement gave it.
core::Result<EmployeeEvent> read_report_event(const ColumnRow& row, EventKind kind) {
  EmployeeEvent event;
  const std::string_view id = TAVORO_TRY(row.text(0));
  const std::string_view employee_id = TAVORO_TRY(row.text(1));
  const std::string_view date = TAVORO_TRY(row.text(3));
  const std::optional<std::string_view> data = TAVORO_TRY(row.optional_text(4));
  const std::optional<std::string_view> reverses_id = TAVORO_TRY(row.optional_text(5));
  const std::string_view created_at = TAVORO_TRY(row.text(6));
  event.id = std::string(id);
  event.input.employee_id = std::string(employee_id);
  event.input.kind = kind;
  event.input.effective_date = TAVORO_TRY(core::parse_iso_date(date));
  if (data) {
    // Most event details are plain pieces, built without the parser's checks.
    std::optional<core::Json> plain = core::plain_json(*data);
    event.input.data = plain ? std::move(*plain) : core::parse_json(*data);
    if (event.input.data.is_discarded()) return std::unexpected(core::storage_error());
  }
  if (reverses_id) event.reverses_id = std::string(*reverses_id);
  event.created_at = std::string(created_at);
  return event;
}

// One employee's events as they are read: those the reports use, the ids of
// the others and what the reversals among them reverse.
struct PersonEvents {
  std::vector<EmployeeEvent> read;
  std::vector<std::string> others;
  std::set<std::string, std::less<>> reversed;

  void clear() {
    read.clear();
    others.clear();
    reversed.clear();
  }

  core::Status take(const ColumnRow& row) {
    const std::string_view word = TAVORO_TRY(row.text(2));
    const std::optional<EventKind> kind = core::parse_enum_word<EventKind>(kEventKindWords, word);
    if (!kind) return std::unexpected(core::storage_error());
    if (!kind_read(*kind)) {
      const std::string_view id = TAVORO_TRY(row.text(0));
      others.emplace_back(id);
      return {};
    }
    EmployeeEvent event = TAVORO_TRY(read_report_event(row, *kind));
    if (*kind == EventKind::Reversal) {
      if (!event.reverses_id) return std::unexpected(core::storage_error());
      reversed.insert(*event.reverses_id);
    }
    read.push_back(std::move(event));
    return {};
  }

  bool standing() const {
    const auto stands = [&](const std::string& id) { return !reversed.contains(id); };
    return std::ranges::any_of(read,
                               [&](const EmployeeEvent& event) {
                                 return event.input.kind != EventKind::Reversal && stands(event.id);
                               }) ||
           std::ranges::any_of(others, stands);
  }
};

}  // namespace

core::Status for_each_report_person(BooksContext& books,
                                    const std::optional<std::string>& employee_id,
                                    const ReportPersonVisit& visit) {
  const std::vector<SqlValue> params = employee_param(employee_id);
  RowCursor employees = TAVORO_TRY(RowCursor::open(
      books.connection,
      "SELECT id,json_extract(data_json,'$.name'),json_extract(data_json,'$.startDate'),"
      "json_extract(data_json,'$.endDate'),json_extract(data_json,'$.dims'),"
      "json_extract(data_json,'$.contractEnd'),json_extract(data_json,'$.probationEnd'),"
      "json_extract(data_json,'$.continuousServiceFrom'),"
      "json_extract(data_json,'$.workPermit.expiresOn') FROM employees WHERE 1=1" +
          one_employee(employee_id, "id") + " ORDER BY id",
      params));
  // Both walk by employee id, so each person's events are read beside the person.
  RowCursor events = TAVORO_TRY(RowCursor::open(
      books.connection,
      "SELECT id,employee_id,kind,effective_date,CASE WHEN kind IN ('hire','rehire','transfer',"
      "'contract','probation_extend') THEN data_json END,reverses_id,created_at FROM "
      "employee_events WHERE 1=1" +
          one_employee(employee_id, "employee_id") + " ORDER BY employee_id",
      params));
  bool event_ready = TAVORO_TRY(events.next());
  PersonEvents own;
  while (true) {
    const bool more = TAVORO_TRY(employees.next());
    if (!more) break;
    const StoredEmployee employee = TAVORO_TRY(read_report_person(employees.row()));
    own.clear();
    while (event_ready) {
      const std::string_view owner = TAVORO_TRY(events.row().text(1));
      if (owner > employee.id) break;
      // Events of no employee on the books are passed over.
      if (owner == employee.id) TAVORO_TRY(own.take(events.row()));
      event_ready = TAVORO_TRY(events.next());
    }
    TAVORO_TRY(visit(employee, own.read, own.standing()));
  }
  return {};
}

}  // namespace tavoro::db
