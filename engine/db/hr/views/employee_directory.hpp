// The people directory: one row per employee on a date, the facts anyone in the
// business may see (name, job, work contact), filtered by status, dimensions and
// a search that reaches home contacts and statutory numbers only for callers
// allowed to see them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/compact_json.hpp"
#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

struct DirectoryEmployee {
  std::string id;
  std::string name;
  std::optional<std::string> staff_number;
  std::optional<std::string> job_title;
  core::Dims dims;
  std::optional<std::string> manager_id;
  bool active = true;
  std::optional<std::string> work_email;
  std::optional<std::string> work_phone;  // only when the employee shows it
  std::string start_date;

  bool operator==(const DirectoryEmployee&) const = default;
};

// The row of the employee in that state: job, dimensions and manager from the
// state, the rest from the stored record.
DirectoryEmployee directory_employee_row(const StoredEmployee& employee, const DerivedState& state);
// The row of an HR employee record for a day of a rota or a sheet: `active`
// when employed on that day, whatever day the record was brought to.
DirectoryEmployee hr_directory_person(const HrEmployee& employee, std::string_view date);

// Members in order, absent values as null.
core::Json directory_employee_to_json(const DirectoryEmployee& row);
// The same bytes written straight into a reply's text, for lists of thousands.
void write_directory_employee(core::CompactJsonWriter& out, const DirectoryEmployee& row);

// The employees on the query's date (asAt, else the books' today) in the people
// list's order that pass its status, dims and search filters.
core::Result<std::vector<DirectoryEmployee>> list_directory_employees(BooksContext& books,
                                                                      const HrQuery& query);

// One page of the directory: the rows from `offset`, at most `limit` of them,
// and where the next page starts when there is more.
struct DirectoryPage {
  std::vector<DirectoryEmployee> rows{};
  std::optional<std::uint64_t> next_offset{};
};

inline constexpr std::uint64_t kMostDirectoryPageRows = 200;

// As list_directory_employees, only as far into the list as the page needs.
core::Result<DirectoryPage> directory_page(BooksContext& books, const HrQuery& query,
                                           std::uint64_t offset, std::uint64_t limit);

// The rows in chart order: depth first from the rows whose manager is not
// listed, each followed by its reports, the directory order kept among
// siblings. A row reached from no root (a loop of managers) is left out.
std::vector<DirectoryEmployee> org_chart_order(std::span<const DirectoryEmployee> rows);

}  // namespace tavoro::db
