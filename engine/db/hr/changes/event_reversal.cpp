// Reversing an event: history is never edited, so a wrong event is cancelled by
// a reversal row naming it. A reversal stands for good, an event is reversed
// once, and a hire only once nothing later stands on it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/changes/employee_change.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrEventReversed{"hr.event.reversed", FieldClass::General};

constexpr std::size_t kMaxReversalNoteBytes = 1000;

bool reversed_among(const std::vector<EmployeeEvent>& events, std::string_view id) {
  for (const EmployeeEvent& event : events) {
    if (event.reverses_id == id) return true;
  }
  return false;
}

core::Status check_hire_stands_alone(BooksContext& books, const EmployeeEvent& hire) {
  const std::vector<EmployeeEvent> events =
      TAVORO_TRY(employee_events_of(books, hire.input.employee_id));
  for (const EmployeeEvent& event : events) {
    if (event.id == hire.id || event.input.kind == EventKind::Reversal) continue;
    if (!reversed_among(events, event.id)) {
      return std::unexpected(
          core::invalid_input("Reverse the later changes before reversing the hire"));
    }
  }
  return {};
}

// An exit's own event goes with the exit: cancelling it reverses the event
// and undoes what its dues decided, or says why it cannot (a final pay
// recorded, a run paid to the last day). Reversed alone, the runs would pay
// her again while the exit still read settled.
core::Status check_exit_event_stands_alone(BooksContext& books, const EmployeeEvent& event) {
  const core::Json& data = event.input.data;
  if (!data.is_object() || !data.contains("exitId") || !data["exitId"].is_string()) return {};
  const SqlValue standing = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM exits WHERE id=? AND status<>'cancelled'",
                   {data["exitId"].get<std::string>()}));
  if (std::holds_alternative<std::monostate>(standing)) return {};
  return std::unexpected(core::invalid_input(
      "This event belongs to an exit. Cancel the exit to reverse it, from Exits in People"));
}

core::Result<EmployeeEvent> reverse_in_write(BooksContext& books, std::string_view event_id,
                                             std::string_view note) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM employee_events WHERE id=?", {std::string(event_id)}));
  if (!row) return std::unexpected(core::not_found("Event not found"));
  const EmployeeEvent reversed = TAVORO_TRY(read_employee_event_row(*row));
  if (reversed.input.kind == EventKind::Reversal) {
    return std::unexpected(
        core::invalid_input("A reversal can't be reversed. Record the change again instead."));
  }
  const SqlValue already = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM employee_events WHERE reverses_id=?", {reversed.id}));
  if (!std::holds_alternative<std::monostate>(already)) {
    return std::unexpected(core::invalid_input("This change is already reversed"));
  }
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, reversed.input.employee_id));
  const EventKind kind = reversed.input.kind;
  bool owner_self = false;
  // An exit moves pay as a hire does: it ends what the runs owe her.
  if (kind == EventKind::Hire || kind == EventKind::Pay || kind == EventKind::Rehire ||
      kind == EventKind::Exit) {
    TAVORO_TRY(require_hr_permission(books, "payroll.edit"));
    owner_self = TAVORO_TRY(check_own_pay_change(books, employee, note));
  }
  if (kind == EventKind::Hire) TAVORO_TRY(check_hire_stands_alone(books, reversed));
  if (kind == EventKind::Exit) TAVORO_TRY(check_exit_event_stands_alone(books, reversed));
  if (kind == EventKind::Pay) {
    TAVORO_TRY(
        check_pay_date_before_settled_final_pay(books, employee.id, reversed.input.effective_date));
  }

  const EmployeeEventInput input{.employee_id = employee.id,
                                 .kind = EventKind::Reversal,
                                 .effective_date = reversed.input.effective_date,
                                 .data = core::Json::object(),
                                 .note = std::string(note)};
  const EmployeeEvent reversal = TAVORO_TRY(insert_employee_event(books, input, reversed.id));
  if (owner_self) {
    TAVORO_TRY(notify_owner_self_change(books, employee.id,
                                        "The Owner reversed a change to their own pay."));
  }
  TAVORO_TRY(refresh_employee_record(books, employee.id));
  core::Json detail = core::Json::object();
  detail["employeeId"] = employee.id;
  detail["eventId"] = reversed.id;
  TAVORO_TRY(write_audit_log(books, kAuditHrEventReversed, detail));
  return reversal;
}

}  // namespace

core::Result<EmployeeEvent> reverse_employee_event(BooksContext& books, std::string_view event_id,
                                                   std::string_view note) {
  TAVORO_TRY(core::check_text_length(note.size(), kMaxReversalNoteBytes));
  if (core::trim_ascii_blanks(note).empty()) {
    return std::unexpected(core::invalid_input("Add a note saying why this is reversed"));
  }
  std::optional<EmployeeEvent> reversal;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    reversal = TAVORO_TRY(reverse_in_write(ctx, event_id, note));
    return {};
  }));
  return std::move(*reversal);
}

}  // namespace tavoro::db
