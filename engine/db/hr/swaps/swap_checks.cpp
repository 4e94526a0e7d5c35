// The shift tests of a swap: which shifts may be offered, who counts as a
// colleague, and whether the people who would take a shift are free then.
#include <algorithm>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr/swaps/swap_steps.hpp"

namespace tavoro::db {
namespace {

// The free test answers only yes or no, so one message has to cover both a clashing shift and
// leave.
core::Status busy_error(const HrEmployee& employee) {
  return std::unexpected(
      core::invalid_input(employee.input.name + " has another shift or leave at that time"));
}

}  // namespace

// Publishing is stored by week and branch, so the date is first taken back to the start of its
// week: 2024-03-05 is looked up under 2024-03-04.
core::Result<bool> shift_week_published(BooksContext& books, const StoredShift& shift) {
  const std::string week = TAVORO_TRY(week_start_of(shift.date));
  const std::optional<std::string> published =
      TAVORO_TRY(week_published_at(books, week, shift.branch_id));
  return published.has_value();
}

// Run on both shifts, at the request and again when the colleague accepts. A removed shift gets
// the same answer as an unpublished one.
core::Status check_shift_swappable(BooksContext& books, const StoredShift& shift) {
  const bool week_published = TAVORO_TRY(shift_week_published(books, shift));
  if (!shift.active || !week_published) {
    return std::unexpected(core::invalid_input("Only published shifts can be swapped"));
  }
  const bool started = TAVORO_TRY(shift_has_started(books, shift));
  if (started) {
    return std::unexpected(core::invalid_input("This shift has already started"));
  }
  return {};
}

// Loads a shift for the person who would give it up, which in a request is the requester and then
// the colleague. Someone else's shift is reported as not found, before anything about its week or
// start is revealed.
core::Result<StoredShift> load_own_shift_for_swap(BooksContext& books, std::string_view employee_id,
                                                  std::string_view shift_id) {
  StoredShift shift = TAVORO_TRY(load_shift(books, shift_id));
  if (shift.employee_id != employee_id) return std::unexpected(core::not_found("Shift not found"));
  TAVORO_TRY(check_shift_swappable(books, shift));
  return shift;
}

// The branch compared is the shift's own, not the requester's, and a person and a shift that both
// have no branch match.
bool eligible_colleague(const HrEmployee& requester, const HrEmployee& candidate,
                        const StoredShift& shift) {
  return candidate.id != requester.id && employed_on(candidate, shift.date) &&
         candidate.dims.branch == shift.branch_id;
}

// Tells whether the employee could work the shift, given that they would hand over the excluded
// shifts in the same swap. The cheap employment test comes first, then leave, then the overlap
// with their other shifts.
core::Result<bool> employee_free_during(BooksContext& books, const HrEmployee& employee,
                                        const StoredShift& shift,
                                        std::span<const std::string> excluded) {
  if (!employed_on(employee, shift.date)) return false;
  const std::vector<LeaveDayPiece> leave =
      TAVORO_TRY(approved_leave_between(books, employee.id, shift.date, shift.date));
  if (!leave.empty()) return false;
  const ShiftSpan span = TAVORO_TRY(shift_span(shift));
  // A shift running past midnight can reach into the next day, so the day on either side is loaded
  // too.
  const std::string from = TAVORO_TRY(core::add_days(shift.date, -1));
  const std::string to = TAVORO_TRY(core::add_days(shift.date, 1));
  const std::vector<StoredShift> near =
      TAVORO_TRY(list_shifts_between(books, from, to, std::set<std::string>{employee.id}, true));
  for (const StoredShift& other : near) {
    if (other.id == shift.id || std::ranges::find(excluded, other.id) != excluded.end()) continue;
    const ShiftSpan theirs = TAVORO_TRY(shift_span(other));
    // A shift that ends as the other starts does not overlap it.
    if (theirs.start < span.end && span.start < theirs.end) return false;
  }
  return true;
}

// Tests each person against the shift they would receive, leaving out the one they give. Without
// that, trading 08:00-16:00 for 12:00-20:00 on the same day would fail, as each shift overlaps the
// other.
core::Status check_swap_fits(BooksContext& books, const HrEmployee& requester,
                             const HrEmployee& colleague, const StoredShift& shift,
                             const std::optional<StoredShift>& colleague_shift) {
  std::vector<std::string> left_out;
  if (colleague_shift) left_out.push_back(colleague_shift->id);
  const bool colleague_free = TAVORO_TRY(employee_free_during(books, colleague, shift, left_out));
  if (!colleague_free) {
    return busy_error(colleague);
  }
  // In a give-away the requester receives nothing, so there is no second person to test.
  if (!colleague_shift) return {};
  const std::string own[] = {shift.id};
  const bool requester_free =
      TAVORO_TRY(employee_free_during(books, requester, *colleague_shift, own));
  if (!requester_free) {
    return busy_error(requester);
  }
  return {};
}

}  // namespace tavoro::db
