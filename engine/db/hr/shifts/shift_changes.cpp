// The changes every shift write shares: marking a change after publication,
// with its notice, and removing a shift.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/hr/notices/hr_notices.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {

namespace {

// Carries out what follows from altering a shift people may have seen. remove_shift marks the row,
// cancels its open swaps, hands it to mark_changed_after_publish and writes the audit entry last.
// These are separate writes and no transaction is opened here, so the caller needs one if a later
// failure is to undo the earlier steps.
const AuditAction kAuditHrShiftRemoved{"hr.shift.removed", FieldClass::General};

}  // namespace

core::Status mark_changed_after_publish(BooksContext& books, const StoredShift& shift,
                                        std::string_view change) {
  const std::string week = TAVORO_TRY(week_start_of(shift.date));
  const std::optional<std::string> published =
      TAVORO_TRY(week_published_at(books, week, shift.branch_id));
  // An unpublished week is a success with no mark and no notice.
  if (!published) return {};
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // This mark keeps a removed shift in the employee's own list.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE shifts SET changed_after_publish=1,changed_at=? WHERE id=?",
                         {SqlValue(now), SqlValue(shift.id)}));
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, shift.employee_id));
  // The change must complete the sentence, as "was cancelled" does.
  std::string text = "Your shift on " + shift.date + " ";
  text += change;
  text += ". Open Me to see your shifts.";
  return post_hr_notice(books, employee.data, employee.id, "shift_changed", text, kAuditOpen);
}

core::Status remove_shift(BooksContext& books, const StoredShift& shift, std::string_view note) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The row is kept with a new status, so it can still be listed.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE shifts SET status='removed',updated_by=?,updated_at=? WHERE id=?",
                         {SqlValue(current_actor(books).id), SqlValue(now), SqlValue(shift.id)}));
  TAVORO_TRY(cancel_open_shift_swaps(books, shift.id, "The shift was removed"));
  TAVORO_TRY(mark_changed_after_publish(books, shift, "was cancelled"));
  // The note goes into the audit entry only; the employee's notice does not carry it.
  const core::Json detail = {{"id", shift.id},
                             {"employeeId", shift.employee_id},
                             {"date", shift.date},
                             {"note", std::string(note)}};
  return write_audit_log(books, kAuditHrShiftRemoved, detail);
}

}  // namespace tavoro::db
