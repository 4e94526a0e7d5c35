#include "db/hr/reports/people_summary.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/reports/leave_reads.hpp"
#include "db/hr/reports/people_report.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Those on approved leave on the day who are in service then and pass the
// filter. Everyone's state is read only when someone is on leave.
core::Result<std::vector<PersonOnLeave>> people_on_leave(BooksContext& books, std::string_view date,
                                                         const std::optional<core::Dims>& filter) {
  std::vector<PersonOnLeave> out;
  const std::vector<LeaveOnDay> leave = TAVORO_TRY(approved_leave_on(books, date));
  if (leave.empty()) return out;
  std::map<std::string, const EmployeeWithState*, std::less<>> index;
  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, date));
  for (const EmployeeWithState& one : people) {
    if (!filter || dims_filter_matches(one.state.view.dims, *filter)) {
      index.emplace(one.employee.id, &one);
    }
  }
  const bool health_shown = hr_permission_held(books, "hr.sensitive");
  for (const LeaveOnDay& row : leave) {
    const auto found = index.find(row.employee_id);
    if (found == index.end()) continue;
    const EmployeeStateView& view = found->second->state.view;
    if (view.spell_start > date || view.status == EmployeeStatus::Exited) continue;
    out.push_back(
        PersonOnLeave{.employee_id = row.employee_id,
                      .name = found->second->employee.data.name,
                      .leave_type = !row.health_class || health_shown ? row.type_name : "Leave",
                      .until = row.until});
  }
  return out;
}

// The month of the day, from its first to the day itself.
HrQuery people_to_date(std::string_view date, const std::optional<core::Dims>& filter) {
  HrQuery query;
  query.as_at = std::string(date);
  query.dims = filter;
  return query;
}

}  // namespace

core::Result<PeopleToday> people_summary(BooksContext& books, std::string_view date,
                                         const std::optional<core::Dims>& filter) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  PeopleToday today;
  today.on_leave = TAVORO_TRY(people_on_leave(books, date, filter));
  const std::vector<HrReportRow> rows =
      TAVORO_TRY(hr_people_report(books, people_to_date(date, filter)));
  if (!rows.empty()) {
    today.headcount = rows.front().headcount;
    today.joiners_this_month = rows.front().joiners;
    today.leavers_this_month = rows.front().leavers;
  }
  return today;
}

core::Json people_today_to_json(const PeopleToday& today) {
  core::Json on_leave = core::Json::array();
  for (const PersonOnLeave& person : today.on_leave) {
    core::Json json = core::Json::object();
    json["employeeId"] = person.employee_id;
    json["name"] = person.name;
    json["leaveType"] = person.leave_type;
    json["until"] = person.until;
    on_leave.push_back(std::move(json));
  }
  core::Json out = core::Json::object();
  out["headcount"] = today.headcount;
  out["joinersThisMonth"] = today.joiners_this_month;
  out["leaversThisMonth"] = today.leavers_this_month;
  out["onLeave"] = std::move(on_leave);
  return out;
}

}  // namespace tavoro::db
