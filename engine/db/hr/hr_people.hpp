// What dispatch needs of the HR records while they have not landed: the
// employee linked to a user, the link a session may claim, and an employee's
// state on a date (whether the employment has ended, and the exit).
#pragma once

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

// "SELECT id,data_json,user_id FROM employees WHERE user_id=?" once the book has
// an employees table; none before.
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

}  // namespace tavoro::db
