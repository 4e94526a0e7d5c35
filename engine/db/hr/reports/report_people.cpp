#include "db/hr/reports/report_people.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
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

core::Result<std::optional<std::string>> optional_text_at(const core::Json& values,
                                                          std::size_t index) {
  const core::Json& value = values[index];
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) return std::unexpected(core::storage_error());
  return value.get<std::string>();
}

core::Result<StoredEmployee> read_report_person(const ColumnRow& row) {
  StoredEmployee employee;
  const std::string_view id = TAVORO_TRY(row.text(0));
  employee.id = std::string(id);
  const std::string_view members = TAVORO_TRY(row.text(1));
  const core::Json values = core::parse_json(members);
  if (!values.is_array() || values.size() != 8) return std::unexpected(core::storage_error());
  EmployeeInput& record = employee.data;
  const std::optional<std::string> name = TAVORO_TRY(optional_text_at(values, 0));
  const std::optional<std::string> start = TAVORO_TRY(optional_text_at(values, 1));
  if (!name || !start) return std::unexpected(core::storage_error());
  record.name = *name;
  record.start_date = *start;
  record.end_date = TAVORO_TRY(optional_text_at(values, 2));
  auto dims = read_dims(values[3]);
  if (!dims) return std::unexpected(core::storage_error());
  record.dims = std::move(*dims);
  record.contract_end = TAVORO_TRY(optional_text_at(values, 4));
  record.probation_end = TAVORO_TRY(optional_text_at(values, 5));
  record.continuous_service_from = TAVORO_TRY(optional_text_at(values, 6));
  const std::optional<std::string> permit_expiry = TAVORO_TRY(optional_text_at(values, 7));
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
    event.input.data = core::parse_json(*data);
    if (event.input.data.is_discarded()) return std::unexpected(core::storage_error());
  }
  if (reverses_id) event.reverses_id = std::string(*reverses_id);
  event.created_at = std::string(created_at);
  return event;
}

}  // namespace

core::Result<ReportPeople> read_report_people(BooksContext& books,
                                              const std::optional<std::string>& employee_id) {
  const std::vector<SqlValue> params = employee_param(employee_id);
  ReportPeople out;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT id,json_extract(data_json,'$.name','$.startDate','$.endDate','$.dims',"
      "'$.contractEnd','$.probationEnd','$.continuousServiceFrom','$.workPermit.expiresOn') "
      "FROM employees WHERE 1=1" +
          one_employee(employee_id, "id") + " ORDER BY id",
      params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        StoredEmployee employee = TAVORO_TRY(read_report_person(row));
        out.employees.push_back(std::move(employee));
        return RowFlow::Continue;
      }));
  // Events in any order: the derivation puts them in time order itself.
  std::set<std::string, std::less<>> reversed;
  std::vector<std::pair<std::string, std::string>> others;  // {employee, event} of the rest
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT id,employee_id,kind,effective_date,CASE WHEN kind IN ('hire','rehire','transfer',"
      "'contract','probation_extend') THEN data_json END,reverses_id,created_at FROM "
      "employee_events WHERE 1=1" +
          one_employee(employee_id, "employee_id"),
      params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view word = TAVORO_TRY(row.text(2));
        const std::optional<EventKind> kind =
            core::parse_enum_word<EventKind>(kEventKindWords, word);
        if (!kind) return std::unexpected(core::storage_error());
        if (!kind_read(*kind)) {
          const std::string_view id = TAVORO_TRY(row.text(0));
          const std::string_view employee = TAVORO_TRY(row.text(1));
          others.emplace_back(employee, id);
          return RowFlow::Continue;
        }
        EmployeeEvent event = TAVORO_TRY(read_report_event(row, *kind));
        if (*kind == EventKind::Reversal) {
          if (!event.reverses_id) return std::unexpected(core::storage_error());
          reversed.insert(*event.reverses_id);
        }
        out.events[event.input.employee_id].push_back(std::move(event));
        return RowFlow::Continue;
      }));
  for (const auto& [employee, events] : out.events) {
    for (const EmployeeEvent& event : events) {
      if (event.input.kind != EventKind::Reversal && !reversed.contains(event.id)) {
        out.with_standing_events.insert(employee);
        break;
      }
    }
  }
  for (const auto& [employee, id] : others) {
    if (!reversed.contains(id)) out.with_standing_events.insert(employee);
  }
  return out;
}

}  // namespace tavoro::db
