/*
 * Shows one masked employee field in clear and reads back the list of such showings. A reveal
 * loads the employee, asks for the grants its field's class needs, picks the value out, and hands
 * it over only once an audit row is written. The report selects those rows by action and date and
 * takes employee and field from their detail JSON. Both halves meet only in audit_log, so the
 * action name and the two detail keys must agree on both sides.
 */
#include "db/hr/documents/field_reveal.hpp"

#include <nlohmann/json.hpp>

#include <variant>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// Order matters as well as names: the arguments also come as a plain array, employee id first,
// then field.
constexpr auto record_fields(core::RecordTag<RevealEmployeeFieldInput>) {
  using R = RevealEmployeeFieldInput;
  return core::list_fields(core::member<&R::employee_id, core::as_text>("employeeId"),
                           core::member<&R::field, core::as_text>("field"));
}

namespace {

constexpr std::string_view kRevealAction = "hr.field.revealed";
const AuditAction kAuditHrFieldRevealed{kRevealAction, FieldClass::Identity};

// The action is spelled out again here and must change together with kRevealAction. Cutting `at`
// to ten characters leaves its date, so an end of 2024-03-01 still takes in
// 2024-03-01T23:30:00.000Z, which as full text would sort after it.
constexpr std::string_view kReportRows =
    "SELECT at,detail,actor_id,actor_name FROM audit_log WHERE action='hr.field.revealed' AND "
    "substr(at,1,10)>=? AND substr(at,1,10)<=? ORDER BY id DESC LIMIT 5000";

core::Status require_reveal_rights(const BooksContext& books, FieldClass field_class) {
  switch (field_class) {
    case FieldClass::SensitivePersonal:
    case FieldClass::Identity:
    case FieldClass::Health:
      return require_hr_permission(books, kHrSensitiveGrant);
    case FieldClass::Pay:
    case FieldClass::Bank:
      if (auto held = require_hr_permission(books, kHrSensitiveGrant); !held) return held;
      return require_hr_permission(books, kPayrollViewGrant);
    // These classes, and a class added later without a case, fall out of the switch to the
    // refusal.
    case FieldClass::Directory:
    case FieldClass::Personal:
    case FieldClass::Cases:
    case FieldClass::General:
      break;
  }
  return std::unexpected(core::invalid_input("Only masked fields are revealed"));
}

// Anything but M-Pesa and bank counts as cash, which has no number to show.
core::Result<std::string> payment_number(const PayrollPaymentMethod& method) {
  if (const auto* mpesa = std::get_if<MpesaPayment>(&method)) return mpesa->number;
  if (const auto* bank = std::get_if<BankPayment>(&method)) return bank->account;
  return std::unexpected(core::not_found("Paid in cash"));
}

std::string detail_text(const core::Json& detail, std::string_view member) {
  const auto found = detail.find(std::string(member));
  if (found == detail.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

}  // namespace

core::Result<RevealEmployeeFieldInput> read_reveal_input(const core::Json& argument) {
  return core::read_checked_record<RevealEmployeeFieldInput>(argument);
}

core::Result<std::string> reveal_employee_field(BooksContext& books,
                                                const RevealEmployeeFieldInput& input) {
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, input.employee_id));
  const FieldClass field_class = employee_field_class(input.field);
  TAVORO_TRY(require_reveal_rights(books, field_class));
  const core::Json record = employee_input_to_json(employee.data);
  const auto member = record.find(input.field);
  // An unset field is either left out of the JSON, as sex is, or written as null, as surname is;
  // both mean nothing is recorded.
  if (member == record.end() || member->is_null()) {
    return std::unexpected(core::not_found("Nothing is recorded for this field"));
  }
  std::string value;
  if (field_class == FieldClass::Bank) {
    value = TAVORO_TRY(payment_number(employee.data.payment_method));
  } else if (member->is_string() && input.field != "workPermit") {
    value = member->get<std::string>();
  } else {
    // Numbers and objects come back as JSON text: basic pay as 10000000, a work permit as its
    // whole object.
    value = TAVORO_TRY(compact_json_text(*member));
  }
  // The audit row comes before the answer: if it can't be written, the error returns here and the
  // value stays unsent.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) {
    return record_field_reveal(inner, employee.id, input.field);
  }));
  return value;
}

core::Status record_field_reveal(BooksContext& books, std::string_view employee_id,
                                 std::string_view field) {
  return write_audit_log(
      books, kAuditHrFieldRevealed,
      core::Json{{"employeeId", std::string(employee_id)}, {"field", std::string(field)}});
}

core::Result<std::vector<FieldReveal>> field_reveal_report(BooksContext& books,
                                                           const HrQuery& query) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, kReportRows,
                                {SqlValue(query.start_date.value_or("0000-01-01")),
                                 SqlValue(query.end_date.value_or("9999-12-31"))}));
  std::vector<FieldReveal> reveals;
  for (const RowMap& row : rows) {
    const std::optional<std::string> detail_json = TAVORO_TRY(row_text(row, "detail"));
    const core::Json detail = core::parse_json(detail_json.value_or(""));
    // Detail that does not parse fails the whole report, while parsed detail of another shape
    // gives empty texts for employee and field.
    if (detail.is_discarded()) return std::unexpected(core::storage_error());
    FieldReveal reveal;
    reveal.employee_id = detail.is_object() ? detail_text(detail, "employeeId") : std::string();
    reveal.field = detail.is_object() ? detail_text(detail, "field") : std::string();
    // The employee is known only from the detail, so this filter runs after the query's limit,
    // which counts everyone's reveals.
    if (query.employee_id && *query.employee_id != reveal.employee_id) continue;
    const std::optional<std::string> actor_id = TAVORO_TRY(row_text(row, "actor_id"));
    const std::optional<std::string> actor_name = TAVORO_TRY(row_text(row, "actor_name"));
    const std::string_view at = TAVORO_TRY(row_str(row, "at"));
    reveal.actor_id = actor_id.value_or("");
    reveal.actor_name = actor_name.value_or("");
    reveal.at = std::string(at);
    reveals.push_back(std::move(reveal));
  }
  return reveals;
}

core::Json serialize_field_reveal(const FieldReveal& reveal) {
  core::Json row = core::Json::object();
  row["employeeId"] = reveal.employee_id;
  row["field"] = reveal.field;
  row["actorId"] = reveal.actor_id;
  row["actorName"] = reveal.actor_name;
  row["at"] = reveal.at;
  return row;
}

}  // namespace tavoro::db
