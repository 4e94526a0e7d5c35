// The people of a run of days as each day finds them, for work scoped and
// written by the branch a person is in on the day of each shift or clock row:
// a week copied, cleared or read for overtime. Everyone is read once as the
// first day finds them; only those with an event dated later inside the days
// are read again for the day asked.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/attendance/branch_scope.hpp"

namespace tavoro::db {

class PeopleByDay {
 public:
  // Held by pointer: the index points into the list it came with.
  static core::Result<std::unique_ptr<PeopleByDay>> read(BooksContext& books,
                                                         std::string_view first,
                                                         std::string_view last);

  // The person as the day (one of the days read) finds them; null for someone
  // not on the books.
  core::Result<const HrEmployee*> on(std::string_view employee_id, std::string_view date);
  // Whether the person's branch on the day lies inside the scope.
  core::Result<bool> in_scope_on(const BranchScope& scope, std::string_view employee_id,
                                 std::string_view date);
  // Everyone whose branch lies inside the scope on some day of the run, as
  // the last day finds them, in the employee list's order.
  core::Result<std::vector<HrEmployee>> in_scope_some_day(const BranchScope& scope);

 private:
  explicit PeopleByDay(BooksContext& books) : books_(books) {}

  BooksContext& books_;
  std::string first_{};
  std::string last_{};
  std::vector<HrEmployee> first_day_{};
  std::map<std::string, const HrEmployee*, std::less<>> by_id_{};
  // Per person with events dated after the first day: the dates they change on.
  std::map<std::string, std::set<std::string>, std::less<>> changes_{};
  std::map<std::pair<std::string, std::string>, HrEmployee> read_again_{};
};

}  // namespace tavoro::db
