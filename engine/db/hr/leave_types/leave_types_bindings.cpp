/*
 * Connects four method names to the leave type functions and turns their results into JSON. Each
 * body checks its permission before it reads or writes, except the save, which leaves that to
 * save_leave_type. The list and the seeding answer through the same helper, so a caller gets the
 * full, marked list after seeding.
 */
#include "db/hr/leave_types/leave_types_bindings.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Each type says whether the country's law requires it, as its pack says: a pack
// also seeds types that are only common practice (marriage, study leave).
core::Result<core::Json> all_leave_types_json(BooksContext& books) {
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  core::Json out = leave_types_to_json(types);
  // Pairs by index, so the JSON array must keep the order of the types.
  for (std::size_t i = 0; i < types.size(); ++i) {
    // A company type has an empty pack_key, which equals no seed's key, so it is marked false.
    const auto seed = std::ranges::find_if(
        pack.leave_types,
        [&](const pack_ke::LeaveTypeSeed& one) { return types[i].pack_key == one.pack_key; });
    out[i]["statutory"] = seed != pack.leave_types.end() && seed->statutory;
  }
  return out;
}

core::Result<core::Json> leave_types_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  return all_leave_types_json(books);
}

core::Result<core::Json> save_leave_type_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // Malformed input is refused here, before a transaction is opened.
  const LeaveTypeInput input = TAVORO_TRY(read_checked_leave_type_input(argument_at(args, 0)));
  const LeaveTypeInput saved = TAVORO_TRY(save_leave_type(books, input));
  return leave_type_to_json(saved);
}

core::Result<core::Json> seed_leave_types_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  // The seeding functions check no permission themselves, so it has to happen here.
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  TAVORO_TRY(write_transaction(books, write_seed_leave_types));
  // Listed after the write, so the new types are included.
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
  // Static storage keeps the entries valid after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"leaveDefaults", leave_defaults_body},
      {"leaveTypes", leave_types_body},
      {"saveLeaveType", save_leave_type_body},
      {"seedLeaveTypes", seed_leave_types_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
