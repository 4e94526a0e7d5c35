/*
 * Applies an employment change that has already been checked. The event row goes in first, the
 * employee record is then rebuilt from the events, and the audit entry quotes the id the insert
 * returned. A failing step returns its error at once, so later steps do not run. Two lookups
 * beside it tell callers which branch a change belongs to and whether it concerns pay.
 */
#include "db/hr/changes/change_event.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

namespace {

// Whose record changed is general; a change of pay tells of pay besides.
const AuditAction kAuditHrEventRecorded{"hr.event.recorded", kOfRecord | FieldClass::General};

// Looks at the data keys as well as the kind, so a job change with one pay-class key is audited as
// Pay.
FieldClasses event_record_classes(const EmployeeEventInput& input) {
  if (input.kind == EventKind::Pay) return FieldClass::Pay;
  for (const auto& [key, value] : input.data.items()) {
    if (employee_field_class(key) == FieldClass::Pay) return FieldClass::Pay;
  }
  return kAuditOpen;
}

}  // namespace

core::Result<EmployeeEvent> write_change_event(BooksContext& books, const EmployeeEventInput& input,
                                               const std::optional<std::string>& approval_id,
                                               std::optional<std::string_view> owner_notice) {
  EmployeeEvent event = TAVORO_TRY(insert_employee_event(books, input, std::nullopt, approval_id));
  TAVORO_TRY(refresh_employee_record(books, input.employee_id));
  core::Json detail = core::Json::object();
  detail["employeeId"] = input.employee_id;
  detail["eventId"] = event.id;
  detail["kind"] = employee_event_kind_name(input.kind);
  TAVORO_TRY(write_audit_log(books, kAuditHrEventRecorded, detail, event_record_classes(input)));
  if (owner_notice) TAVORO_TRY(notify_owner_self_change(books, input.employee_id, *owner_notice));
  return event;
}

core::Result<std::optional<std::string>> change_branch(BooksContext& books,
                                                       std::string_view employee_id,
                                                       std::string_view effective_date) {
  const PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, employee_id, effective_date));
  return state.record.dims.branch;
}

// Presence counts, not value: a job change carrying basicPay 0 still touches pay, and a Pay change
// does so even with empty data.
bool change_touches_pay(EventKind kind, const EventData& data) {
  return kind == EventKind::Pay || data.basic_pay || data.recurring_items || data.frequency ||
         data.overtime_eligible;
}

}  // namespace tavoro::db
