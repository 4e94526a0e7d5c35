#include "db/hr/leave_types/leave_types_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> all_leave_types_json(BooksContext& books) {
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  return leave_types_to_json(types);
}

core::Result<core::Json> leave_types_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  return all_leave_types_json(books);
}

core::Result<core::Json> save_leave_type_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const LeaveTypeInput input = TAVORO_TRY(read_checked_leave_type_input(argument_at(args, 0)));
  const LeaveTypeInput saved = TAVORO_TRY(save_leave_type(books, input));
  return leave_type_to_json(saved);
}

core::Result<core::Json> seed_leave_types_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  TAVORO_TRY(write_transaction(books, write_seed_leave_types));
  return all_leave_types_json(books);
}

core::Result<core::Json> leave_defaults_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json>) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  return pack_ke::serialize_hr_pack(pack);
}

}  // namespace

BindingTable hr_leave_types_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"leaveDefaults", leave_defaults_body},
      {"leaveTypes", leave_types_body},
      {"saveLeaveType", save_leave_type_body},
      {"seedLeaveTypes", seed_leave_types_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
