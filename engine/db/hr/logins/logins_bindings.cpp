/*
 * Connects four login method names to functions that take the first call argument, run the typed
 * command and turn its result into JSON. An error from the command is returned before any
 * conversion, so the answers below describe success only. The name passed to each adapter is
 * ignored, since the table has already chosen the function.
 */
#include "db/hr/logins/logins_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/logins/employee_logins.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> link_employee_user_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const EmployeeProfile profile = TAVORO_TRY(link_employee_user(books, argument_at(args, 0)));
  return employee_profile_to_json(profile);
}

core::Result<core::Json> unlink_employee_user_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  TAVORO_TRY(unlink_employee_user(books, argument_at(args, 0)));
  // An unlink has nothing to report, so success is a JSON null.
  return core::Json();
}

core::Result<core::Json> invite_employee_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string employee_id = TAVORO_TRY(invite_employee(books, argument_at(args, 0)));
  return employee_id;
}

core::Result<core::Json> withdraw_employee_invite_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string email = TAVORO_TRY(withdraw_employee_invite(books, argument_at(args, 0)));
  return email;
}

}  // namespace

BindingTable hr_logins_bindings() {
  // Static storage keeps the array alive after the function returns. The names are the ones
  // callers use, so changing one breaks them.
  static constexpr MethodBinding kBindings[] = {
      {"inviteEmployee", invite_employee_body},
      {"linkEmployeeUser", link_employee_user_body},
      {"unlinkEmployeeUser", unlink_employee_user_body},
      {"withdrawEmployeeInvite", withdraw_employee_invite_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
