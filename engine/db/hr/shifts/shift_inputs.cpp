// The argument records of the shift and rota methods, and the access every one
// of them takes.
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {

// Shared by the template and the shift records, so both accept the same colour words.
constexpr auto kColour = core::as_word<ShiftColour, kShiftColourWords>;

// Start and end stay text at this stage. check_template_input turns them into minutes with
// parse_time_of_day, inside the write, so a badly formed time is refused there and not by this
// list.
constexpr auto record_fields(core::RecordTag<ShiftTemplateInput>) {
  using R = ShiftTemplateInput;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::name, core::as_text>("name"),
      member<&R::start, core::as_text>("start"), member<&R::end, core::as_text>("end"),
      member<&R::break_minutes, core::as_int<std::uint32_t>>("breakMinutes"),
      member<&R::overnight, core::as_bool>("overnight"), member<&R::colour, kColour>("colour"),
      member<&R::label, core::as_text>("label"), member<&R::branch_id, core::as_text>("branchId"));
}

// An absent id means a new shift. An absent time, break, overnight flag, colour or label is left
// empty for resolve_shift, which takes it from the template; without a template it uses a default
// or, for the times, refuses. The note is a plain string and not an optional, so its absence has
// to be allowed by name here.
constexpr auto record_fields(core::RecordTag<ShiftInput>) {
  using R = ShiftInput;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::employee_id, core::as_text>("employeeId"),
      member<&R::date, core::as_date>("date"), member<&R::template_id, core::as_text>("templateId"),
      member<&R::start, core::as_text>("start"), member<&R::end, core::as_text>("end"),
      member<&R::break_minutes, core::as_int<std::uint32_t>>("breakMinutes"),
      member<&R::overnight, core::as_bool>("overnight"), member<&R::colour, kColour>("colour"),
      member<&R::label, core::as_text>("label"),
      member<&R::note, core::as_text>("note", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<RotaQuery>) {
  using R = RotaQuery;
  using core::member;
  return core::list_fields(member<&R::week_start, core::as_date>("weekStart"),
                           member<&R::branch_id, core::as_text>("branchId"));
}

constexpr auto record_fields(core::RecordTag<CopyWeekInput>) {
  using R = CopyWeekInput;
  using core::member;
  return core::list_fields(member<&R::from_week, core::as_date>("fromWeek"),
                           member<&R::to_week, core::as_date>("toWeek"),
                           member<&R::branch_id, core::as_text>("branchId"),
                           member<&R::replace, core::as_bool>("replace"));
}

// The fields come from the record_fields overload for this record's tag, as in the readers below.
// A member added to a record needs its line in that overload too, or its key is not read into it.
core::Result<ShiftTemplateInput> read_shift_template_input(const core::Json& argument) {
  return core::read_checked_record<ShiftTemplateInput>(argument);
}

core::Result<ShiftInput> read_shift_input(const core::Json& argument) {
  return core::read_checked_record<ShiftInput>(argument);
}

core::Result<RotaQuery> read_rota_query(const core::Json& argument) {
  return core::read_checked_record<RotaQuery>(argument);
}

core::Result<CopyWeekInput> read_copy_week_input(const core::Json& argument) {
  return core::read_checked_record<CopyWeekInput>(argument);
}

core::Result<BranchScope> require_rota_access(BooksContext& books,
                                              const std::optional<std::string>& requested) {
  // The permission comes first, so a caller without it is refused before the requested branch is
  // looked at. The scope returned is what planning and the template methods check branches
  // against.
  TAVORO_TRY(require_permission(books, "attendance.record"));
  return hr_branch_scope(books, requested);
}

}  // namespace tavoro::db
