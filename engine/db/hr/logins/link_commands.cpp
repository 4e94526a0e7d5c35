// linkEmployeeUser and unlinkEmployeeUser: their arguments, their checks in the
// order the interface reports them, and the write, all inside one transaction.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/logins/employee_logins.hpp"
#include "db/hr/logins/login_writes.hpp"
#include "db/hr_links/hr_people.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxUserIdBytes = 128;

// `note` is a plain string here, unlike the optional one in `EmployeeAction`: a link must send the
// field, though it may be empty.
struct EmployeeLinkInput {
  std::string employee_id;
  std::string user_id;
  std::string note;
};

// The argument may also come as an array, such as ["e-2", "m-5", ""], whose places follow this
// order. Reordering the members would change what such callers send.
constexpr auto record_fields(core::RecordTag<EmployeeLinkInput>) {
  using R = EmployeeLinkInput;
  return core::list_fields(core::member<&R::employee_id, core::as_text>("employeeId"),
                           core::member<&R::user_id, core::as_text>("userId"),
                           core::member<&R::note, core::as_text>("note"));
}

core::Result<std::string> linked_employee_name(const EmployeeRecord& employee) {
  auto record = read_employee_input_text(employee.data_json);
  if (!record) return std::unexpected(core::storage_error());
  return record->name;
}

// Refuses a login held by someone else and an employee who holds another login. With e-1 on m-1,
// linking e-2 to m-1 fails the first check and linking e-1 to m-2 the second; e-1 to m-1 passes
// both.
core::Status check_new_link(BooksContext& books, const StoredEmployee& employee,
                            const std::string& user_id) {
  const std::optional<EmployeeRecord> holder = TAVORO_TRY(employee_by_user_id(books, user_id));
  if (holder && holder->id != employee.id) {
    const std::string name = TAVORO_TRY(linked_employee_name(*holder));
    return std::unexpected(core::invalid_input("This login is already linked to " + name +
                                               ". Unlink it there first."));
  }
  if (employee.user_id && *employee.user_id != user_id) {
    return std::unexpected(
        core::invalid_input("This person is linked to another login. Unlink it first."));
  }
  return {};
}

}  // namespace

core::Result<EmployeeProfile> link_employee_user(BooksContext& books, const core::Json& argument) {
  const EmployeeLinkInput input =
      TAVORO_TRY(core::read_checked_record<EmployeeLinkInput>(argument));
  TAVORO_TRY(check_required_text(input.user_id, kMaxUserIdBytes, "Choose a team member"));
  TAVORO_TRY(check_text_limit(input.note, kMaxLoginNoteBytes));
  // The checks and the write share one transaction, so the link is written against the same state
  // that was checked.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, input.employee_id));
    // Rights come before the conflict check because that check's message names another employee.
    TAVORO_TRY(check_login_rights(ctx, employee));
    TAVORO_TRY(check_new_link(ctx, employee, input.user_id));
    // After `check_new_link` a login still present is the requested one. Returning here avoids a
    // second audit row and a second notice.
    if (employee.user_id) return {};
    return set_employee_login(ctx, employee, input.user_id, input.note);
  }));
  // Read after the write so the profile shows the new link. An error here is returned although the
  // link is already stored.
  return employee_view(books, input.employee_id);
}

core::Status unlink_employee_user(BooksContext& books, const core::Json& argument) {
  const EmployeeAction action = TAVORO_TRY(core::read_checked_record<EmployeeAction>(argument));
  const std::string note = action.note.value_or("");
  TAVORO_TRY(check_text_limit(note, kMaxLoginNoteBytes));
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const StoredEmployee employee = TAVORO_TRY(load_employee(ctx, action.id));
    TAVORO_TRY(check_login_rights(ctx, employee));
    // Nothing to unlink is a success that writes no revocation, audit or notice. The rights were
    // checked first, so a caller without them is refused even then.
    if (!employee.user_id) return {};
    return set_employee_login(ctx, employee, std::nullopt, note);
  });
}

}  // namespace tavoro::db
