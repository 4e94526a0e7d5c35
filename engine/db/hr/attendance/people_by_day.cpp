/*
 * Reads the whole employee list as of the first day and notes the dates of later events, so that
 * on() can answer for a day from that list or, once something has changed, from a fresh read kept
 * for next time. The two scope questions are built on on(), so they see the same record for the
 * same day.
 */
#include "db/hr/attendance/people_by_day.hpp"

#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr/leave_types/leave_types.hpp"

namespace tavoro::db {

core::Result<std::unique_ptr<PeopleByDay>> PeopleByDay::read(BooksContext& books,
                                                             std::string_view first,
                                                             std::string_view last) {
  std::unique_ptr<PeopleByDay> people(new PeopleByDay(books));
  people->first_ = std::string(first);
  people->last_ = std::string(last);
  people->first_day_ = TAVORO_TRY(list_hr_employees(books, first));
  for (const HrEmployee& employee : people->first_day_) {
    // The index holds addresses of list elements, so first_day_ must not grow or be reordered
    // after this loop.
    people->by_id_.emplace(employee.id, &employee);
  }
  // An event on the first day is left out because the list was already read as of that day; one on
  // the last day counts.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT employee_id,effective_date FROM employee_events WHERE effective_date>? AND "
      "effective_date<=?",
      {SqlValue(std::string(first)), SqlValue(std::string(last))},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        const std::string_view date = TAVORO_TRY(row.text(1));
        people->changes_[std::string(id)].emplace(date);
        return RowFlow::Continue;
      }));
  return people;
}

core::Result<const HrEmployee*> PeopleByDay::on(std::string_view employee_id,
                                                std::string_view date) {
  const auto base = by_id_.find(employee_id);
  if (base == by_id_.end()) return nullptr;
  const auto changed = changes_.find(employee_id);
  // Dates compare as text, year first. With a first day of 2024-03-04 and an event on 2024-03-06,
  // the 5th uses the list and the 6th is read again.
  if (changed == changes_.end() || date <= first_ || changed->second.empty() ||
      date < *changed->second.begin()) {
    return base->second;
  }
  std::pair<std::string, std::string> key{std::string(employee_id), std::string(date)};
  auto found = read_again_.find(key);
  if (found == read_again_.end()) {
    HrEmployee again = TAVORO_TRY(load_leave_employee(books_, employee_id, date));
    // A std::map keeps its elements in place, so pointers returned earlier stay good as more days
    // are added.
    found = read_again_.emplace(std::move(key), std::move(again)).first;
  }
  return &found->second;
}

core::Result<bool> PeopleByDay::in_scope_on(const BranchScope& scope, std::string_view employee_id,
                                            std::string_view date) {
  const HrEmployee* person = TAVORO_TRY(on(employee_id, date));
  return person != nullptr && employee_in_branch_scope(scope, *person);
}

core::Result<std::vector<HrEmployee>> PeopleByDay::in_scope_some_day(const BranchScope& scope) {
  std::vector<HrEmployee> people;
  for (const HrEmployee& employee : first_day_) {
    bool inside = employee_in_branch_scope(scope, employee);
    const auto changed = changes_.find(employee.id);
    if (changed != changes_.end()) {
      // The first day was tested above, so what remains is the event dates, the points where a
      // branch may change.
      for (const std::string& date : changed->second) {
        if (inside) break;
        inside = TAVORO_TRY(in_scope_on(scope, employee.id, date));
      }
    }
    if (!inside) continue;
    // Not null, since the employee comes from the indexed list. Someone who left the scope midway
    // is still returned, with their last day's branch.
    const HrEmployee* at_end = TAVORO_TRY(on(employee.id, last_));
    people.push_back(*at_end);
  }
  return people;
}

}  // namespace tavoro::db
