/*
 * Puts together two reads for one day: the approved leave, matched to people in service, and the
 * monthly report cut off at that day, which supplies the three counts. Both take the same filter,
 * so the list and the counts cover the same branch, department or project. Turning the result into
 * JSON is a separate step.
 */
#include "db/hr/reports/people_summary.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/reports/leave_reads.hpp"
#include "db/hr/reports/people_report.hpp"
#include "db/hr/reports/report_people.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Those on approved leave on the day who are in service then and pass the
// filter. The people are read only when someone is on leave, and only those
// on leave have their state derived.
core::Result<std::vector<PersonOnLeave>> people_on_leave(BooksContext& books, std::string_view date,
                                                         const std::optional<core::Dims>& filter) {
  std::vector<PersonOnLeave> out;
  const std::vector<LeaveOnDay> leave = TAVORO_TRY(approved_leave_on(books, date));
  if (leave.empty()) return out;
  // Who of those on leave counts on the day, and by what name.
  std::map<std::string, std::optional<std::string>, std::less<>> counted;
  // Two leaves of one person share an entry, so the state is derived once. The name stays null for
  // anyone who has left, has not started or fails the filter, and that drops their rows below.
  for (const LeaveOnDay& row : leave) counted.emplace(row.employee_id, std::nullopt);
  TAVORO_TRY(for_each_report_person(
      books, std::nullopt,
      [&](const StoredEmployee& employee, std::span<const EmployeeEvent> events,
          bool) -> core::Status {
        const auto found = counted.find(employee.id);
        if (found == counted.end()) return {};
        const DerivedState state =
            derive_employee_state(employee.id, employee.data, events, date, false);
        const EmployeeStateView& view = state.view;
        if (view.spell_start <= date && view.status != EmployeeStatus::Exited &&
            (!filter || dims_filter_matches(view.dims, *filter))) {
          found->second = employee.data.name;
        }
        return {};
      }));
  const bool health_shown = hr_permission_held(books, "hr.sensitive");
  for (const LeaveOnDay& row : leave) {
    // One row per leave, so a person with two leaves that day is listed twice. The lookup finds
    // each id, since all were entered above.
    const std::optional<std::string>& name = counted.at(row.employee_id);
    if (!name) continue;
    // Without hr.sensitive, health leave keeps its row and end date but loses its type name.
    out.push_back(
        PersonOnLeave{.employee_id = row.employee_id,
                      .name = *name,
                      .leave_type = !row.health_class || health_shown ? row.type_name : "Leave",
                      .until = row.until});
  }
  return out;
}

// The month of the day, from its first to the day itself.
HrQuery people_to_date(std::string_view date, const std::optional<core::Dims>& filter) {
  HrQuery query;
  // With no start date the report begins on the first: 2024-06-10 covers 1 to 10 June.
  query.as_at = std::string(date);
  query.dims = filter;
  return query;
}

}  // namespace

core::Result<PeopleToday> people_summary(BooksContext& books, std::string_view date,
                                         const std::optional<core::Dims>& filter) {
  // Comes first, so a refused caller causes no read of leave or people.
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  PeopleToday today;
  today.on_leave = TAVORO_TRY(people_on_leave(books, date, filter));
  const std::vector<HrReportRow> rows =
      TAVORO_TRY(hr_people_report(books, people_to_date(date, filter)));
  // The period lies within one month, so the first row is the whole report.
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
