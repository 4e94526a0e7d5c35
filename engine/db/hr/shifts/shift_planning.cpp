// Planning one shift: the checks, the write with its tracked change, and the
// conflicts of the saved shift as warnings.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr/shifts/shift_store.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrShiftUpdated{"hr.shift.updated", FieldClass::General};
const AuditAction kAuditHrShiftPlanned{"hr.shift.planned", FieldClass::General};

constexpr std::size_t kMaxShiftNote = 500;
constexpr std::size_t kMaxShiftLabel = 6;
constexpr std::int64_t kPlanningWindowDays = 400;

// The person as the shift's day finds them, scoped by their branch that day.
core::Result<HrEmployee> planned_employee(BooksContext& books, std::string_view id,
                                          std::string_view date, const BranchScope& scope) {
  // The date matters as well as the id: the branch compared with the scope is the one the person
  // has on that day. A failed load is reported as invalid input, not as a missing record.
  auto employee = load_leave_employee(books, id, date);
  if (!employee) return std::unexpected(core::invalid_input("Employee not found"));
  if (!employee_in_branch_scope(scope, *employee)) {
    return std::unexpected(core::branch_forbidden());
  }
  return std::move(*employee);
}

// Counts the days from today to the shift, negative for a past date, and tests both signs so the
// window reaches equally far back and ahead. With the limit of 400, a shift 400 days away passes
// and one 401 days away is refused, in either direction.
core::Status check_planning_window(BooksContext& books, std::string_view date) {
  const std::string today = TAVORO_TRY(books_today(books));
  const std::int64_t days = TAVORO_TRY(core::days_between(today, date));
  if (days > kPlanningWindowDays || -days > kPlanningWindowDays) {
    return std::unexpected(core::invalid_input("Plan shifts within a year of today"));
  }
  return {};
}

// No template id is a normal case and gives an empty result, while an unknown id is an error from
// the load. An archived type is refused for a new shift but still serves when an existing shift is
// changed, so old shifts stay editable.
core::Result<std::optional<ShiftTemplate>> planned_template(BooksContext& books,
                                                            const ShiftInput& input) {
  if (!input.template_id) return std::nullopt;
  ShiftTemplate found = TAVORO_TRY(load_shift_template(books, *input.template_id));
  if (found.archived && !input.id) {
    return std::unexpected(core::invalid_input("This shift type is archived"));
  }
  return found;
}

// A given time wins over the template's. The member pointer lets the same rule serve start and
// end, so a shift can take its start from the input and its end from the template.
core::Result<std::uint32_t> planned_time(const std::optional<std::string>& given,
                                         const std::optional<ShiftTemplate>& from,
                                         std::uint32_t ShiftTemplate::*minute) {
  if (given) return parse_time_of_day(*given);
  if (from) return (*from).*minute;
  return std::unexpected(core::invalid_input("Enter the start and end times"));
}

// Settles each planned value from the input first, then the template, then a default where there
// is one. The values are copied into the shift, so a later change of the template leaves shifts
// already planned as they are. The id stays empty here; plan_shift must set it before the row is
// written.
core::Result<ShiftColumns> resolve_shift(const ShiftInput& input, const HrEmployee& employee,
                                         const std::optional<ShiftTemplate>& from) {
  ShiftColumns planned;
  planned.employee_id = employee.id;
  planned.date = input.date;
  planned.template_id = input.template_id;
  planned.note = input.note;
  planned.start = TAVORO_TRY(planned_time(input.start, from, &ShiftTemplate::start_minute));
  planned.end = TAVORO_TRY(planned_time(input.end, from, &ShiftTemplate::end_minute));
  // The times decide only when neither the input nor a template says. From 22:00 to 06:00 is 1320
  // >= 360, so overnight; from 09:00 to 17:00 is 540 >= 1020, which is false, so a day shift.
  // Equal times count as overnight.
  planned.overnight = input.overnight ? *input.overnight
                      : from          ? from->overnight
                                      : planned.start >= planned.end;
  planned.break_minutes = input.break_minutes ? *input.break_minutes
                          : from              ? from->break_minutes
                                              : 0;
  // The minutes are dropped here. The call is made for its checks, so times and a break that don't
  // fit together end the plan before anything is written.
  TAVORO_TRY(paid_minutes(planned.start, planned.end, planned.break_minutes, planned.overnight));
  planned.colour = input.colour ? *input.colour : from ? from->colour : ShiftColour::Slate;
  // Blanks are trimmed before the limit is checked, so they don't count towards the 6 allowed.
  planned.label = std::string(core::trim_ascii_blanks(input.label ? *input.label
                                                      : from      ? from->label
                                                                  : std::string()));
  TAVORO_TRY(check_text_limit(planned.label, kMaxShiftLabel));
  // The branch is the person's own on the day of the shift, not one chosen by the caller or taken
  // from the template.
  planned.branch_id = employee.dims.branch;
  return planned;
}

core::Result<std::optional<StoredShift>> previous_shift(BooksContext& books,
                                                        const ShiftInput& input,
                                                        const BranchScope& scope) {
  if (!input.id) return std::nullopt;
  StoredShift stored = TAVORO_TRY(load_shift(books, *input.id));
  // The result is dropped, as the check is what counts. The caller must reach the person the shift
  // had on its old day as well as the new one, or a shift could be taken out of another branch by
  // giving it to someone of their own.
  TAVORO_TRY(planned_employee(books, stored.employee_id, stored.date, scope));
  if (!stored.active) {
    return std::unexpected(core::invalid_input("This shift was removed. Plan a new one."));
  }
  return stored;
}

std::string now_text(const StoredShift& shift) {
  return "is now " + shift_times_text(shift);
}

// Writes the row, reads it back and compares it with the previous state to decide what to track.
// It must run inside the write transaction with planned.id set, and previous must be read before
// the row is overwritten.
core::Status save_shift(BooksContext& books, const ShiftColumns& planned,
                        const std::optional<StoredShift>& previous) {
  TAVORO_TRY(write_shift_row(books, planned, true));
  const StoredShift saved = TAVORO_TRY(load_shift(books, planned.id));
  std::optional<std::string> change;
  if (!previous) {
    change = "was added, " + shift_times_text(saved);
  } else if (previous->employee_id == saved.employee_id && previous->date == saved.date &&
             previous->start_minute == saved.start_minute &&
             previous->end_minute == saved.end_minute &&
             previous->break_minutes == saved.break_minutes &&
             previous->overnight == saved.overnight) {
    // A new label alone is tracked but leaves open swaps standing, as person, day and times are
    // the same. A change of just the note, colour, template or branch leaves no mark, though it is
    // still written to the audit log.
    if (previous->label != saved.label) change = now_text(saved);
  } else {
    TAVORO_TRY(cancel_open_shift_swaps(books, saved.id, "The shift was changed"));
    // When a shift changes hands two people are concerned: the one who loses it, marked here with
    // the old state, and the one who gets it, marked below with the new.
    if (previous->employee_id != saved.employee_id) {
      TAVORO_TRY(mark_changed_after_publish(books, *previous, "was given to someone else"));
    }
    change = now_text(saved);
  }
  if (change) TAVORO_TRY(mark_changed_after_publish(books, saved, *change));
  const core::Json detail = {{"id", saved.id},
                             {"employeeId", saved.employee_id},
                             {"date", saved.date},
                             {"start", format_time_of_day(saved.start_minute)},
                             {"end", format_time_of_day(saved.end_minute)}};
  return write_audit_log(books, previous ? kAuditHrShiftUpdated : kAuditHrShiftPlanned, detail);
}

// The conflicts that name the saved shift, among its person's shifts of the
// day before to the day after.
core::Result<std::vector<HrWarning>> planning_warnings(BooksContext& books,
                                                       const HrEmployee& employee,
                                                       const StoredShift& saved) {
  // A shift can run past midnight, so the neighbouring days count too. For a shift on 10 March the
  // shifts from 9 to 11 March are read, which catches a night shift begun on the 9th.
  const std::string before = TAVORO_TRY(core::add_days(saved.date, -1));
  const std::string after = TAVORO_TRY(core::add_days(saved.date, 1));
  const std::vector<StoredShift> around = TAVORO_TRY(
      list_shifts_between(books, before, after, std::set<std::string>{employee.id}, true));
  // The saved shift is put in first and skipped in the loop, since the query returns it as well
  // and it would otherwise stand in the list twice.
  std::vector<StoredShift> ordered{saved};
  for (const StoredShift& other : around) {
    if (other.id != saved.id) ordered.push_back(other);
  }
  const std::vector<ShiftSpan> spans = TAVORO_TRY(shift_spans(ordered));
  const LeaveDaySet leave =
      TAVORO_TRY(approved_leave_days(books, {employee}, saved.date, saved.date));
  // The id passed in is ignored because the spans belong to this one person.
  const auto employed = [&employee](const std::string&, const std::string& date) {
    return employed_on(employee, date);
  };
  std::vector<HrWarning> warnings;
  for (const RotaConflict& conflict : rota_conflicts(spans, leave, employed)) {
    // Two neighbouring shifts may conflict with each other alone. Such a conflict is left out, as
    // it doesn't involve the shift just saved.
    if (std::ranges::find(conflict.shift_ids, saved.id) != conflict.shift_ids.end()) {
      warnings.push_back(HrWarning{conflict.code, conflict.text, std::nullopt, true});
    }
  }
  return warnings;
}

}  // namespace

core::Result<ShiftSaved> plan_shift(BooksContext& books, const ShiftInput& input,
                                    const BranchScope& scope) {
  // The note needs nothing from the books, so it is checked before a write is opened.
  TAVORO_TRY(check_text_limit(input.note, kMaxShiftNote));
  // Both are declared outside the lambda because it fills them and the reply below still needs
  // them. A failed write returns early, so the employee is set by the time it is read.
  std::optional<HrEmployee> employee;
  ShiftColumns planned;
  // The person, the shift changed and the template are read and checked inside
  // the write, so a move, a removal or an archive at the same moment is seen.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    employee = TAVORO_TRY(planned_employee(inner, input.employee_id, input.date, scope));
    TAVORO_TRY(check_planning_window(inner, input.date));
    TAVORO_TRY(check_employee_write_date(
        *employee, input.date, employee->input.name + " is not employed on " + input.date));
    const std::optional<ShiftTemplate> from = TAVORO_TRY(planned_template(inner, input));
    planned = TAVORO_TRY(resolve_shift(input, *employee, from));
    // For a change this also proves that the id exists, so the upsert in save_shift can't create a
    // row under an id made up by the caller.
    const std::optional<StoredShift> previous = TAVORO_TRY(previous_shift(inner, input, scope));
    if (previous) {
      planned.id = previous->id;
    } else {
      planned.id = TAVORO_TRY(new_id(inner));
    }
    return save_shift(inner, planned, previous);
  }));
  ShiftSaved reply;
  // The shift is read again for the reply, so it shows stored values, including marks set during
  // the write. Conflicts are reported as warnings and don't undo the saved shift.
  const StoredShift saved = TAVORO_TRY(load_shift(books, planned.id));
  const RotaLookups lookups = TAVORO_TRY(rota_lookups(books));
  reply.shift = TAVORO_TRY(build_shift(lookups, saved));
  reply.warnings = TAVORO_TRY(planning_warnings(books, *employee, saved));
  return reply;
}

}  // namespace tavoro::db
