// What dispatch needs of the HR records while they have not landed: the
// employee linked to a user, the link a session may claim, and an employee's
// state on a date (whether the employment has ended, and the exit); and what
// the month-end close counts of them.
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

// The employee linked to the user. No employee can exist before the HR records
// land, so none.
core::Result<std::optional<EmployeeRecord>> employee_by_user_id(BooksContext& books,
                                                                std::string_view user_id);

// The employee a session claims (session_employee_claim), linked to the
// user. No claimed employee can exist before the HR records land, so none.
core::Result<std::optional<EmployeeRecord>> claim_employee_link(BooksContext& books,
                                                                std::string_view user_id);

// The employee with its recorded events applied up to the date. No event type
// is recorded before the HR records land: the employment has not ended.
core::Result<EmployeeAsOf> employee_as_of(BooksContext& books, const EmployeeRecord& employee,
                                          std::string_view date);

// The active employees employed at some time from `month_start` to `month_end`:
// started by its end, not ended before its start. None before the HR records
// land.
core::Result<std::int64_t> active_employee_count(BooksContext& books, std::string_view month_start,
                                                 std::string_view month_end);

}  // namespace tavoro::db
