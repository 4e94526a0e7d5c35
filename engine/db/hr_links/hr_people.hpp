// What dispatch needs of the HR records: the employee linked to a user, the
// link a session may claim, and an employee's state on a date (whether the
// employment has ended, and the exit); and what the month-end close counts of
// them. The links and the count are plain reads of the `employees` rows; the
// claim and the state on a date are HR's, which sits above: it installs its
// side when its methods are gathered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct EmployeeRecord {
  std::string id;
  std::string data_json;
  std::optional<std::string> user_id;
};

struct EmployeeExit {
  std::optional<std::string> date;  // YYYY-MM-DD
  std::string reason;               // an ExitReason word ("death", "resignation", ...)
};

struct EmployeeAsOf {
  EmployeeRecord employee;
  bool employment_ended = false;
  std::optional<EmployeeExit> exit;
};

// The employee linked to the user, if any.
core::Result<std::optional<EmployeeRecord>> employee_by_user_id(BooksContext& books,
                                                                std::string_view user_id);

// The employee the session's claim names (or, naming none, the one invited at
// the address the member signed in with), linked to the user once HR's checks
// of the claim pass (and recorded when it was not linked yet); none when the
// session claims none, no invitation went to its address, or the claimed
// employee does not exist (and none before HR's side is installed). A refused claim is HR_FORBIDDEN
// or NOT_LINKED.
core::Result<std::optional<EmployeeRecord>> claim_employee_link(BooksContext& books,
                                                                std::string_view user_id);

// The employee with its recorded history applied up to the date. Before HR's
// side is installed the employment has not ended.
core::Result<EmployeeAsOf> employee_as_of(BooksContext& books, const EmployeeRecord& employee,
                                          std::string_view date);

// The employees employed at some time from `month_start` to `month_end`, as
// their dated events make them (a rehire dated in the month counts though it
// was recorded before): started by its end, not ended before its start. Before
// HR's side is installed, as the rows' start and end dates say.
core::Result<std::int64_t> active_employee_count(BooksContext& books, std::string_view month_start,
                                                 std::string_view month_end);

class HrPeopleSide {
 public:
  virtual core::Result<std::optional<EmployeeRecord>> claim_employee_link(
      BooksContext& books, std::string_view user_id) const = 0;
  virtual core::Result<EmployeeAsOf> employee_as_of(BooksContext& books,
                                                    const EmployeeRecord& employee,
                                                    std::string_view date) const = 0;
  virtual core::Result<std::int64_t> employed_count(BooksContext& books,
                                                    std::string_view month_start,
                                                    std::string_view month_end) const = 0;

 protected:
  HrPeopleSide() = default;
  HrPeopleSide(const HrPeopleSide&) = default;
  HrPeopleSide& operator=(const HrPeopleSide&) = default;
  ~HrPeopleSide() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_hr_people_side(const HrPeopleSide& side);

}  // namespace tavoro::db
