// The pieces the login methods and the claim share: the employee as the login
// code reads it, the rights to change its login, and the write of the link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxLoginNoteBytes = 1000;

// The common HR action: the employee and an optional note.
struct EmployeeAction {
  std::string id;
  std::optional<std::string> note;
};

constexpr auto record_fields(core::RecordTag<EmployeeAction>) {
  using R = EmployeeAction;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::note, core::as_text>("note"));
}

// team.manage, and payroll.edit as well when the employee has pay on record:
// in the stored record or in any event it ever had. HR_FORBIDDEN otherwise.
core::Status check_login_rights(BooksContext& books, const StoredEmployee& employee);

// Sets the employee's login (clears it when `user_id` is none), keeps an
// unlinked login as revoked and audits hr.employee.linked or
// hr.employee.unlinked with the note. Runs inside the caller's write.
core::Status set_employee_login(BooksContext& books, const StoredEmployee& employee,
                                const std::optional<std::string>& user_id, std::string_view note);

}  // namespace tavoro::db
