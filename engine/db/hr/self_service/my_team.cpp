// A manager's view of their team: the people reporting to them with the leave
// each has left, and the leave of the colleagues who share the caller's
// manager. Neither shows health leave for what it is.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/base/store.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/self_service/linked_employee.hpp"
#include "db/hr/self_service/self_service_reads.hpp"
#include "db/hr/views/employee_directory.hpp"

namespace tavoro::db {
namespace {

const LeaveTypeInput* find_type(const std::vector<LeaveTypeInput>& types, std::string_view id) {
  const auto found = std::ranges::find_if(
      types, [&](const LeaveTypeInput& type) { return type.id && *type.id == id; });
  return found == types.end() ? nullptr : &*found;
}

core::Result<bool> out_today(BooksContext& books, std::string_view employee_id,
                             std::string_view today) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 AS n FROM leave_requests WHERE employee_id=?1 AND status='approved' AND "
      "start_date<=?2 AND COALESCE(actual_end_date,end_date)>=?2 LIMIT 1",
      {SqlValue(std::string(employee_id)), SqlValue(std::string(today))}));
  return row.has_value();
}

// A manager plans cover from what each report has left, but not of health
// leave: a falling sick or maternity balance would tell them it was taken. They
// learn of health leave only from a request they are named to decide.
core::Result<core::Json> team_balances(BooksContext& books, std::string_view employee_id,
                                       std::string_view today,
                                       const std::vector<LeaveTypeInput>& types) {
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, employee_id));
  std::vector<LeaveBalance> balances =
      TAVORO_TRY(employee_leave_balances(books, employee, today, types));
  std::erase_if(balances, [&](const LeaveBalance& balance) {
    const LeaveTypeInput* type = find_type(types, balance.type_id);
    return type == nullptr || type->health_class;
  });
  return leave_balances_json(balances);
}

// What a colleague's leave says to the team: its type only where the type is
// meant to be shown, and never for health leave.
std::string team_label(const LeaveTypeInput& type) {
  return type.show_type_to_team && !type.health_class ? type.name : "Off";
}

}  // namespace

core::Result<core::Json> my_team(BooksContext& books) {
  // Everyone's state is read to find the reports: one read of the book.
  const ReadSnapshot snapshot(books.connection);
  const LinkedEmployee linked = TAVORO_TRY(linked_employee_today(books));
  const std::vector<EmployeeWithState> people =
      TAVORO_TRY(all_employees_as_of(books, linked.today));
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  core::Json out = core::Json::array();
  for (const EmployeeWithState& person : people) {
    const EmployeeStateView& view = person.state.view;
    if (view.manager_id != linked.employee.id || view.status == EmployeeStatus::Exited) continue;
    const std::string& id = person.employee.id;
    const bool out_now = TAVORO_TRY(out_today(books, id, linked.today));
    core::Json balances = TAVORO_TRY(team_balances(books, id, linked.today, types));
    core::Json member = core::Json::object();
    member["employee"] =
        directory_employee_to_json(directory_employee_row(person.employee, person.state));
    member["balances"] = std::move(balances);
    member["outToday"] = out_now;
    out.push_back(std::move(member));
  }
  return out;
}

core::Result<core::Json> my_team_calendar(BooksContext& books, const core::Json& argument) {
  const MyPeriodQuery period = TAVORO_TRY(read_period(argument));
  const ReadSnapshot snapshot(books.connection);
  const HrEmployee self = TAVORO_TRY(self_service_employee(books));
  const auto [start, end] =
      TAVORO_TRY(check_leave_calendar_range(books, period.start_date, period.end_date));
  core::Json out = core::Json::array();
  if (!self.manager_id) return out;
  const std::vector<StoredLeaveRequest> requests =
      TAVORO_TRY(leave_requests_overlapping(books, start, end, false));
  for (const StoredLeaveRequest& request : requests) {
    if (request.employee_id == self.id) continue;
    const HrEmployee mate = TAVORO_TRY(load_leave_employee(books, request.employee_id));
    if (mate.manager_id != self.manager_id) continue;
    const LeaveTypeInput type = TAVORO_TRY(load_leave_type(books, request.type_id));
    out.push_back(serialize_leave_calendar_entry(
        LeaveCalendarEntry{.employee = attendance_person(mate, request.start_date),
                           .start_date = request.start_date,
                           .end_date = request.last_day(),
                           .label = team_label(type)}));
  }
  return out;
}

}  // namespace tavoro::db
