#include "db/hr/shifts/shifts_bindings.hpp"
#include "db/base/read_snapshot.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/shifts/my_shifts.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxRemovalNote = 500;

core::Json shifts_json(const std::vector<Shift>& shifts) {
  core::Json list = core::Json::array();
  for (const Shift& shift : shifts) list.push_back(shift_to_json(shift));
  return list;
}

core::Result<core::Json> shift_templates_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json>) {
  const BranchScope scope = TAVORO_TRY(require_rota_access(books, std::nullopt));
  core::Json list = core::Json::array();
  const std::vector<ShiftTemplate> templates = TAVORO_TRY(list_shift_templates(books, scope));
  for (const ShiftTemplate& one : templates) {
    list.push_back(shift_template_to_json(one));
  }
  return list;
}

core::Result<core::Json> save_shift_template_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const ShiftTemplateInput input = TAVORO_TRY(read_shift_template_input(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(require_rota_access(books, std::nullopt));
  const ShiftTemplate saved = TAVORO_TRY(save_shift_template(books, input, scope));
  return shift_template_to_json(saved);
}

core::Result<core::Json> archive_shift_template_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(require_rota_access(books, std::nullopt));
  const ShiftTemplate archived = TAVORO_TRY(archive_shift_template(books, action.id, scope));
  return shift_template_to_json(archived);
}

// Every person of the book is read: one read of the book for all of them.
core::Result<RotaWeek> asked_rota_week(BooksContext& books, std::span<const core::Json> args) {
  const ReadSnapshot snapshot(books.connection);
  const RotaQuery query = TAVORO_TRY(read_rota_query(argument_at(args, 0)));
  return rota_week_view(books, query);
}

core::Result<core::Json> shift_rota_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const RotaWeek week = TAVORO_TRY(asked_rota_week(books, args));
  return rota_week_to_json(week);
}

core::Result<core::WrittenJson> shift_rota_text(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const RotaWeek week = TAVORO_TRY(asked_rota_week(books, args));
  return rota_week_text(week);
}

core::Result<core::Json> save_shift_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const ShiftInput input = TAVORO_TRY(read_shift_input(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(require_rota_access(books, std::nullopt));
  const ShiftSaved saved = TAVORO_TRY(plan_shift(books, input, scope));
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : saved.warnings) warnings.push_back(hr_warning_to_json(warning));
  core::Json out = core::Json::object();
  out["shift"] = shift_to_json(saved.shift);
  out["warnings"] = std::move(warnings);
  return out;
}

core::Result<core::Json> remove_shift_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(require_rota_access(books, std::nullopt));
  const std::string note = action.note.value_or("");
  TAVORO_TRY(check_text_limit(note, kMaxRemovalNote));
  // The shift is read and checked inside the write: a second removal at the
  // same moment finds it removed, and writes no second notice or audit row.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const StoredShift shift = TAVORO_TRY(load_shift(inner, action.id));
    // Scoped by the person's branch on the shift's day.
    auto employee = load_leave_employee(inner, shift.employee_id, shift.date);
    if (!employee) return std::unexpected(core::invalid_input("Employee not found"));
    if (!employee_in_branch_scope(scope, *employee)) {
      return std::unexpected(core::branch_forbidden());
    }
    if (!shift.active) {
      return std::unexpected(core::invalid_input("This shift is already removed"));
    }
    return remove_shift(inner, shift, note);
  }));
  const StoredShift removed = TAVORO_TRY(load_shift(books, action.id));
  const RotaLookups lookups = TAVORO_TRY(rota_lookups(books));
  const Shift built = TAVORO_TRY(build_shift(lookups, removed));
  return shift_to_json(built);
}

// The week operations: the argument, the rota access for its branch, the
// operation and its reply.
template <auto Read, auto Operate, auto Write>
core::Result<core::Json> week_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json> args) {
  const auto input = TAVORO_TRY(Read(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(require_rota_access(books, input.branch_id));
  const auto result = TAVORO_TRY(Operate(books, input, scope));
  return Write(result);
}

// The method has no grant, and the dispatcher's self-service gate belongs to
// another module, so the caller's own link is found here.
core::Result<core::Json> my_shifts_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const MyPeriodQuery period = TAVORO_TRY(read_optional_period(argument_at(args, 0)));
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  const std::vector<Shift> shifts = TAVORO_TRY(my_published_shifts(books, employee, period));
  return shifts_json(shifts);
}

}  // namespace

BindingTable hr_shifts_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"archiveShiftTemplate", archive_shift_template_body},
      {"clearShiftWeek", week_body<read_rota_query, clear_shift_week, week_change_to_json>},
      {"copyShiftWeek", week_body<read_copy_week_input, copy_shift_week, week_change_to_json>},
      {"myShifts", my_shifts_body},
      {"publishShiftWeek", week_body<read_rota_query, publish_shift_week, published_week_to_json>},
      {"removeShift", remove_shift_body},
      {"saveShift", save_shift_body},
      {"saveShiftTemplate", save_shift_template_body},
      // The rota screen opens on every branch, thousands of people, and takes
      // it as text. Its people are directory rows, its shifts and conflicts
      // carry no member "data", where the head's redaction looks for an
      // employee record.
      {"shiftRota", shift_rota_body, shift_rota_text},
      {"shiftTemplates", shift_templates_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
