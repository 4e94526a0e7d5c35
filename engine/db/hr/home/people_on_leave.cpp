/*
 * Fills in only the headcount for the day; the on_leave list stays empty as constructed.
 */
#include "db/hr/home/people_on_leave.hpp"

#include "core/result.hpp"
#include "db/hr/events/employee_state.hpp"

namespace tavoro::db {

core::Result<PeopleOnDay> people_on_day(BooksContext& books, std::string_view day) {
  PeopleOnDay people;
  people.headcount = TAVORO_TRY(headcount_on(books, day));
  return people;
}

}  // namespace tavoro::db
