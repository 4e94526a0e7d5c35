/*
 * Builds the people block by combining the day's people summary, the state of each employee on
 * that day, the open approvals and the reminders. One pass over the employees fills the lists of
 * absences, anniversaries and birthdays, while the headcount comes from the summary. The
 * permission check comes before any of these reads.
 */
#include "db/hr/home/home_people.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/reminders/hr_reminders.hpp"
#include "db/hr/reports/people_summary.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

// "MM-DD" of a date: a birthday or anniversary on 29 February is met only on
// 29 February.
std::string_view month_day(std::string_view date) {
  return date.size() > 5 ? date.substr(5) : std::string_view();
}

// Only decisions still open count, whoever may take them.
core::Result<std::uint32_t> approvals_waiting(BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT doc_kind,doc_id FROM approval_submissions WHERE withdrawn=0 AND doc_kind IN "
      "('leave_request','overtime','request')"));
  std::uint32_t waiting = 0;
  for (const RowMap& row : rows) {
    const std::string_view kind = TAVORO_TRY(row_str(row, "doc_kind"));
    const std::string_view id = TAVORO_TRY(row_str(row, "doc_id"));
    // The query only leaves out withdrawn submissions; whether a decision is still pending is
    // known once the approval state is loaded, one document at a time.
    const ApprovalState state = TAVORO_TRY(load_approval_state(books, kind, id));
    if (state.status == ApprovalStatus::PendingApproval) ++waiting;
  }
  return waiting;
}

core::Json directory_list_json(const std::vector<DirectoryEmployee>& rows) {
  core::Json out = core::Json::array();
  for (const DirectoryEmployee& row : rows) out.push_back(directory_employee_to_json(row));
  return out;
}

}  // namespace

core::Result<HomePeople> home_people(BooksContext& books, std::string_view day) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  HomePeople home;
  const PeopleToday people = TAVORO_TRY(people_summary(books, day, std::nullopt));
  home.headcount = people.headcount;
  const HrSettings settings = TAVORO_TRY(load_hr_settings(books));
  const std::vector<EmployeeWithState> everyone = TAVORO_TRY(all_employees_as_of(books, day));
  for (const EmployeeWithState& person : everyone) {
    const EmployeeStateView& state = person.state.view;
    // Someone whose service starts on the day itself stays in; later starters and people who have
    // left appear in none of the three lists.
    if (state.spell_start > day || state.status == EmployeeStatus::Exited) continue;
    const DirectoryEmployee entry = directory_employee_row(person.employee, person.state);
    const bool away = std::ranges::any_of(people.on_leave, [&](const PersonOnLeave& leave) {
      return leave.employee_id == person.employee.id;
    });
    if (away) home.out_today.push_back(entry);
    const std::string& service_from = state.continuous_service_from;
    // The strict comparison keeps the first day of service from counting as an anniversary: a
    // start of 2026-03-10 first matches on 2027-03-10.
    if (settings.anniversaries_on_home && service_from < day &&
        month_day(service_from) == month_day(day)) {
      home.anniversaries.push_back(entry);
    }
    const EmployeeInput& record = person.employee.data;
    // Only the choice "day_month" shows a birthday; any other value, or none, keeps it off. The
    // anniversaries setting has no effect here.
    if (record.birthday_on_home == "day_month" && record.date_of_birth &&
        month_day(*record.date_of_birth) == month_day(day)) {
      home.birthdays.push_back(entry);
    }
  }
  // Takes no day: it counts what is waiting now, even when the block is asked for another date.
  home.approvals_waiting = TAVORO_TRY(approvals_waiting(books));
  HrQuery query;
  query.as_at = std::string(day);
  home.reminders = TAVORO_TRY(hr_reminders(books, query));
  return home;
}

core::Json home_people_json(const HomePeople& home) {
  core::Json out = core::Json::object();
  out["headcount"] = home.headcount;
  out["outToday"] = directory_list_json(home.out_today);
  out["reminders"] = hr_reminders_json(home.reminders);
  out["approvalsWaiting"] = home.approvals_waiting;
  out["anniversaries"] = directory_list_json(home.anniversaries);
  out["birthdays"] = directory_list_json(home.birthdays);
  return out;
}

}  // namespace tavoro::db
