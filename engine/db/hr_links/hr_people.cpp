// The links and the close's count read the `employees` rows; the claim and the
// state on a date go to the side HR installed.
#include "db/hr_links/hr_people.hpp"

#include "core/result.hpp"
#include "db/base/row_count.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Not owned, and null until HR installs its side; the functions below that use it check for null
// first.
const HrPeopleSide* g_hr_people_side = nullptr;

}  // namespace

void install_hr_people_side(const HrPeopleSide& side) {
  // Keeps the address, not a copy, so the installed object must outlive every later call; a
  // temporary would leave the pointer dangling.
  g_hr_people_side = &side;
}

core::Result<std::optional<EmployeeRecord>> employee_by_user_id(BooksContext& books,
                                                                std::string_view user_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT id,data_json,user_id FROM employees WHERE user_id=?",
      {SqlValue(std::string(user_id))}));
  if (!row) return std::nullopt;
  EmployeeRecord employee;
  employee.id = TAVORO_TRY(row_str(*row, "id"));
  employee.data_json = TAVORO_TRY(row_str(*row, "data_json"));
  employee.user_id = TAVORO_TRY(row_text(*row, "user_id"));
  return employee;
}

core::Result<std::optional<EmployeeRecord>> claim_employee_link(BooksContext& books,
                                                                std::string_view user_id) {
  // Without HR's side a claim can't be checked, so the answer is "none" and not an error.
  if (g_hr_people_side == nullptr) return std::nullopt;
  return g_hr_people_side->claim_employee_link(books, user_id);
}

core::Result<EmployeeAsOf> employee_as_of(BooksContext& books, const EmployeeRecord& employee,
                                          std::string_view date) {
  // The record goes back as it was given and the date is not consulted, so employee_works_on
  // answers true for any existing employee until HR's side is installed.
  if (g_hr_people_side == nullptr) {
    return EmployeeAsOf{.employee = employee, .employment_ended = false, .exit = std::nullopt};
  }
  return g_hr_people_side->employee_as_of(books, employee, date);
}

core::Result<std::int64_t> active_employee_count(BooksContext& books, std::string_view month_start,
                                                 std::string_view month_end) {
  if (g_hr_people_side != nullptr) {
    return g_hr_people_side->employed_count(books, month_start, month_end);
  }
  // Note the binding order: ?1 is the month's end and ?2 its start. For March 2024 a start of
  // 2024-03-31 counts and an end of 2024-02-29 does not. A missing startDate becomes '' and counts
  // as started long ago; a missing endDate means still employed. The dates compare as ISO text.
  const std::uint32_t count = TAVORO_TRY(
      count_rows(books,
                 "SELECT COUNT(*) FROM employees WHERE json_extract(data_json,'$.active')=1 "
                 "AND COALESCE(json_extract(data_json,'$.startDate'),'')<=?1 "
                 "AND (json_extract(data_json,'$.endDate') IS NULL "
                 "OR json_extract(data_json,'$.endDate')>=?2)",
                 {SqlValue(std::string(month_end)), SqlValue(std::string(month_start))}));
  return count;
}

}  // namespace tavoro::db
