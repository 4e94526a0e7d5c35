/*
 * Turns employee records into directory rows, filters them for a query, and lays them out as a
 * list, a page or an org chart. A listing or a page first settles the date, then reads the
 * caller's search rights, then puts each person, with their state on that date, through the same
 * filters before building a row. The two share those filters so that paging walks the same people
 * in the same order as the full list. The JSON tree and the streamed writer are two renderings of
 * one row and must stay in step. The chart works on rows already built and reads nothing from the
 * books.
 */
#include "db/hr/views/employee_directory.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <utility>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// With no status or "all" everyone passes. "active" is a group, not one status: it takes every
// status but Exited. Another word must equal the status name exactly, so an unknown word matches
// nobody.
bool passes_status(const std::optional<std::string>& wanted, EmployeeStatus status) {
  if (!wanted || *wanted == "all") return true;
  if (*wanted == "active") return status != EmployeeStatus::Exited;
  return employee_status_name(status) == *wanted;
}

// An unset filter passes everyone, but a set one turns away a person who holds no value for that
// dimension.
bool same_dimension(const std::optional<std::string>& wanted,
                    const std::optional<std::string>& held) {
  return !wanted || (held && *held == *wanted);
}

bool passes_dims(const std::optional<core::Dims>& wanted, const core::Dims& held) {
  if (!wanted) return true;
  return same_dimension(wanted->branch, held.branch) &&
         same_dimension(wanted->department, held.department) &&
         same_dimension(wanted->project, held.project);
}

// Only the text is lowered here, so the caller must pass a needle already in lower case or
// capitals in it never match.
bool contains_lowered(std::string_view text, std::string_view needle) {
  return ascii_lower(text).find(needle) != std::string::npos;
}

// The whole trimmed value, letter case of A to Z aside.
bool equals_trimmed(const std::optional<std::string>& text, std::string_view lowered) {
  return text && ascii_lower(trim_white_space(*text)) == lowered;
}

struct SearchRights {
  bool contacts = false;
  bool numbers = false;
};

// Name, staff number and job title match on any part, and the job title is the one held on the
// query's date. Contacts and statutory numbers match only as a whole value, so typing a few digits
// of a phone number finds nobody by that phone. Without the right, a full match is simply not a
// hit, and nothing tells the caller that the value exists.
bool passes_search(const std::optional<std::string>& search, const EmployeeWithState& person,
                   const SearchRights& rights) {
  const std::string_view trimmed = search ? trim_white_space(*search) : std::string_view();
  // A blank search is no filter. Returning here also keeps an empty needle from equalling a stored
  // value that is blank.
  if (trimmed.empty()) return true;
  const std::string needle = ascii_lower(trimmed);
  const EmployeeInput& record = person.employee.data;
  if (contains_lowered(record.name, needle) ||
      contains_lowered(record.staff_number.value_or(""), needle) ||
      contains_lowered(person.state.view.job.title.value_or(""), needle)) {
    return true;
  }
  if (rights.contacts &&
      (equals_trimmed(record.personal_phone, needle) || equals_trimmed(record.phone, needle) ||
       equals_trimmed(record.personal_email, needle))) {
    return true;
  }
  return rights.numbers &&
         (equals_trimmed(record.identity_number, needle) ||
          equals_trimmed(record.kra_pin, needle) || equals_trimmed(record.nssf_number, needle) ||
          equals_trimmed(record.sha_number, needle));
}

core::Result<std::string> directory_date(BooksContext& books, const HrQuery& query) {
  if (query.as_at) return *query.as_at;
  return books_today(books);
}

// Callers read the rights once and pass them down, so one listing applies the same rights to every
// person in it.
SearchRights search_rights(BooksContext& books) {
  return SearchRights{.contacts = hr_permission_held(books, kHrViewGrant),
                      .numbers = hr_permission_held(books, kHrSensitiveGrant)};
}

bool passes_filters(const HrQuery& query, const EmployeeWithState& person,
                    const SearchRights& rights) {
  return passes_status(query.status, person.state.view.status) &&
         passes_dims(query.dims, person.state.view.dims) &&
         passes_search(query.search, person, rights);
}

}  // namespace

DirectoryEmployee directory_employee_row(const StoredEmployee& employee,
                                         const DerivedState& state) {
  const EmployeeInput& record = employee.data;
  const EmployeeStateView& view = state.view;
  DirectoryEmployee row;
  row.id = employee.id;
  row.name = record.name;
  row.staff_number = record.staff_number;
  row.job_title = view.job.title;
  row.dims = view.dims;
  row.manager_id = view.manager_id;
  row.active = view.status != EmployeeStatus::Exited;
  row.work_email = record.work_email;
  // The phone is withheld while the row is built, so both JSON forms show null without checking
  // the flag again. An unset flag counts as not shown.
  if (record.work_phone_in_directory.value_or(false)) row.work_phone = record.work_phone;
  row.start_date = view.spell_start;
  return row;
}

DirectoryEmployee hr_directory_person(const HrEmployee& employee, std::string_view date) {
  const EmployeeInput& record = employee.input;
  // Only `active` is worked out for the given date. The job title, dimensions and manager are
  // taken as the record holds them.
  return DirectoryEmployee{.id = employee.id,
                           .name = record.name,
                           .staff_number = employee.staff_number,
                           .job_title = record.job_title,
                           .dims = employee.dims,
                           .manager_id = employee.manager_id,
                           .active = employed_on(employee, date),
                           .work_email = record.work_email,
                           .work_phone = record.work_phone_in_directory.value_or(false)
                                             ? record.work_phone
                                             : std::nullopt,
                           .start_date = employee.spell_start};
}

// A key added, renamed or moved here needs the same change in write_directory_employee, or the two
// outputs stop being identical.
core::Json directory_employee_to_json(const DirectoryEmployee& row) {
  core::Json json = core::Json::object();
  json["id"] = row.id;
  json["name"] = row.name;
  json["staffNumber"] = optional_text_json(row.staff_number);
  json["jobTitle"] = optional_text_json(row.job_title);
  json["dims"] = core::serialize_dims(row.dims);
  json["managerId"] = optional_text_json(row.manager_id);
  json["active"] = row.active;
  json["workEmail"] = optional_text_json(row.work_email);
  json["workPhone"] = optional_text_json(row.work_phone);
  json["startDate"] = row.start_date;
  return json;
}

void write_directory_employee(core::CompactJsonWriter& out, const DirectoryEmployee& row) {
  // An absent dimension drops its key altogether, unlike the other optional fields, which are
  // written as null.
  const auto dim = [&out](std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    out.key(name);
    out.string(*value);
  };
  out.begin_object();
  out.key("id");
  out.string(row.id);
  out.key("name");
  out.string(row.name);
  out.key("staffNumber");
  out.optional_string(row.staff_number);
  out.key("jobTitle");
  out.optional_string(row.job_title);
  out.key("dims");
  out.begin_object();
  dim("branch", row.dims.branch);
  dim("department", row.dims.department);
  dim("project", row.dims.project);
  out.end_object();
  out.key("managerId");
  out.optional_string(row.manager_id);
  out.key("active");
  out.boolean(row.active);
  out.key("workEmail");
  out.optional_string(row.work_email);
  out.key("workPhone");
  out.optional_string(row.work_phone);
  out.key("startDate");
  out.string(row.start_date);
  out.end_object();
}

core::Result<std::vector<DirectoryEmployee>> list_directory_employees(BooksContext& books,
                                                                      const HrQuery& query) {
  const std::string date = TAVORO_TRY(directory_date(books, query));
  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, date));
  const SearchRights rights = search_rights(books);
  std::vector<DirectoryEmployee> rows;
  for (const EmployeeWithState& person : people) {
    if (!passes_filters(query, person, rights)) continue;
    rows.push_back(directory_employee_row(person.employee, person.state));
  }
  return rows;
}

core::Result<DirectoryPage> directory_page(BooksContext& books, const HrQuery& query,
                                           std::uint64_t offset, std::uint64_t limit) {
  // A limit of zero could never move on: the first match would already find the page full and give
  // back the same offset as the next one.
  if (limit == 0 || limit > kMostDirectoryPageRows) {
    return std::unexpected(core::invalid_input("Ask for 1 to 200 people at a time"));
  }
  const std::string date = TAVORO_TRY(directory_date(books, query));
  const SearchRights rights = search_rights(books);
  DirectoryPage page;
  std::uint64_t passed = 0;
  TAVORO_TRY(
      each_employee_as_of(books, date, [&](EmployeeWithState&& person) -> core::Result<RowFlow> {
        // The order of the two tests matters: `passed` goes up only for people who pass the
        // filters, so the offset counts matches, not employees. With offset 2, limit 2 and five
        // matches, the first two are skipped, the next two kept, and the fifth sets next_offset to
        // 4 and stops the read.
        if (!passes_filters(query, person, rights) || passed++ < offset) return RowFlow::Continue;
        // Tested before adding, so it takes one more match to prove there is a next page. A last
        // page that is exactly full leaves next_offset empty.
        if (page.rows.size() == limit) {
          page.next_offset = offset + limit;
          return RowFlow::Stop;
        }
        page.rows.push_back(directory_employee_row(person.employee, person.state));
        return RowFlow::Continue;
      }));
  return page;
}

std::vector<DirectoryEmployee> org_chart_order(std::span<const DirectoryEmployee> rows) {
  // The keys of both maps are views into the ids held by `rows`, which must stay alive and
  // unchanged until the chart is done.
  std::map<std::string_view, std::size_t> listed;
  for (std::size_t i = 0; i < rows.size(); ++i) listed.emplace(rows[i].id, i);
  std::map<std::string_view, std::vector<std::size_t>> reports;
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::optional<std::string>& manager = rows[i].manager_id;
    // Someone whose manager was filtered out of the rows becomes a root instead of disappearing.
    if (manager && listed.contains(*manager)) {
      reports[*manager].push_back(i);
    } else {
      roots.push_back(i);
    }
  }
  std::vector<DirectoryEmployee> chart;
  std::vector<bool> emitted(rows.size(), false);
  // Depth first without recursion: the stack holds what is still to emit, the
  // next sibling on top.
  std::vector<std::size_t> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    // A row is put on the stack twice only when two rows share an id, as each then pushes the same
    // reports. This check keeps them from being emitted again.
    if (emitted[at]) continue;
    emitted[at] = true;
    chart.push_back(rows[at]);
    const auto found = reports.find(rows[at].id);
    if (found == reports.end()) continue;
    // Pushed in reverse so the first report is popped first. For A, B under A, C, D under A and E
    // under B, the chart reads A, B, E, D, C.
    stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
  }
  return chart;
}

}  // namespace tavoro::db
