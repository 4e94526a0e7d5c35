// The rights to change a login and the write of the link itself.
#include <nlohmann/json.hpp>
#include <variant>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/hr/logins/login_writes.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// A single sign is enough: basic pay above zero, a recurring item, or a payment method other than
// cash. A record with zero basic pay, no items and a non-cash method therefore still counts as
// paid.
bool record_has_pay(const EmployeeInput& record) {
  return record.basic_pay > 0 || !record.recurring_items.empty() ||
         !std::holds_alternative<CashPayment>(record.payment_method);
}

// A past pay counts although today's record shows none: the login would reach
// the person's pay history.
core::Result<bool> events_had_pay(BooksContext& books, std::string_view employee_id) {
  // COALESCE turns a missing field into 0, so events without pay data do not match. With a
  // `basicPay` of 100 in January and 0 in February, the January row still matches, and finding one
  // such row settles the answer.
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT 1 AS paid FROM employee_events WHERE employee_id=? AND "
                      "(COALESCE(json_extract(data_json,'$.basicPay'),0)>0 OR "
                      "COALESCE(json_array_length(data_json,'$.recurringItems'),0)>0) LIMIT 1",
                      {SqlValue(std::string(employee_id))}));
  return row.has_value();
}

// What the employee is told at their own contact, so a link they did not ask
// for is noticed.
constexpr std::string_view kLinkedNotice =
    "A Tavoro login was linked to your employee record. If this wasn't you, tell HR.";
constexpr std::string_view kUnlinkedNotice =
    "Your Tavoro login was unlinked from your employee record.";

const AuditAction kAuditHrEmployeeLinked{"hr.employee.linked", FieldClass::General};
const AuditAction kAuditHrEmployeeUnlinked{"hr.employee.unlinked", FieldClass::General};

}  // namespace

// team.manage is checked first, so a caller without it is refused before the pay history is read.
// payroll.edit is asked for on top of it, not instead of it.
core::Status check_login_rights(BooksContext& books, const StoredEmployee& employee) {
  TAVORO_TRY(require_hr_permission(books, "team.manage"));
  const bool had_pay = TAVORO_TRY(events_had_pay(books, employee.id));
  if (record_has_pay(employee.data) || had_pay) {
    TAVORO_TRY(require_hr_permission(books, "payroll.edit"));
  }
  return {};
}

// `employee` is the record as loaded before the write. Its `user_id` still holds the old login
// after the UPDATE, and the revocation and the audit below depend on that.
core::Status set_employee_login(BooksContext& books, const StoredEmployee& employee,
                                const std::optional<std::string>& user_id, std::string_view note) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const SqlValue login = user_id ? SqlValue(*user_id) : SqlValue();
  TAVORO_TRY(sql_execute(books.connection, "UPDATE employees SET user_id=?,updated_at=? WHERE id=?",
                         {login, SqlValue(now), SqlValue(employee.id)}));
  // A link leaves earlier revocations in place. When the same pair is unlinked twice, the conflict
  // clause keeps the first row and its `revoked_at`.
  if (!user_id && employee.user_id) {
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO employee_link_revocations(employee_id,user_id,revoked_at) "
                           "VALUES(?,?,?) ON CONFLICT(employee_id,user_id) DO NOTHING",
                           {SqlValue(employee.id), SqlValue(*employee.user_id), SqlValue(now)}));
  }
  // On an unlink `user_id` is none, so the audit names the login that was removed.
  const core::Json detail = {{"employeeId", employee.id},
                             {"userId", optional_text_json(user_id ? user_id : employee.user_id)},
                             {"note", std::string(note)}};
  const AuditAction& action = user_id ? kAuditHrEmployeeLinked : kAuditHrEmployeeUnlinked;
  // The notice carries the audit action's name as its kind, so renaming an action renames the
  // notice kind too.
  const std::string_view kind = action.name();
  TAVORO_TRY(write_audit_log(books, action, detail));
  return post_hr_notice(books, employee.data, employee.id, kind,
                        user_id ? kLinkedNotice : kUnlinkedNotice, kAuditOpen);
}

}  // namespace tavoro::db
