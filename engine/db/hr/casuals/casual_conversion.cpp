/*
 * Moves a casual worker to term or permanent terms. The argument is read into a typed record, its
 * note and date are checked before any transaction opens, and the person is then loaded and tested
 * inside the write. Only after those refusals does the helper take the checked contract, add an
 * employment event that points to it by id, refresh the employee record and log the change. That
 * order matters because the event needs the contract's id and the refresh follows the event.
 */
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/casuals/casual_workers.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrCasualConverted{"hr.casual.converted", FieldClass::General};

// The contract's own reader, which holds its member list.
core::Result<ContractInput> contract_member(const core::Json& value) {
  return read_contract_input(value);
}

}  // namespace

// Kept out of the unnamed namespaces: argument-dependent lookup through the ConvertCasualInput tag
// searches tavoro::db but not an unnamed namespace inside it.
constexpr auto record_fields(core::RecordTag<ConvertCasualInput>) {
  using R = ConvertCasualInput;
  using core::member;
  return core::list_fields(member<&R::employee_id, core::as_text>("employeeId"),
                           member<&R::effective_date, core::as_date>("effectiveDate"),
                           member<&R::contract, contract_member>("contract"),
                           member<&R::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kConversionNoteBytes = 1000;

core::Status write_casual_conversion(BooksContext& books, const ConvertCasualInput& input) {
  const EmployeeContract contract = TAVORO_TRY(check_contract_input(books, input.contract));
  const core::Json end =
      contract.input.end_date ? core::Json(*contract.input.end_date) : core::Json(nullptr);
  // The employment type is the contract's own kind, so the event and the contract cannot disagree;
  // a contract with no end date sends contractEnd as null.
  const EmployeeEventInput event{
      .employee_id = input.employee_id,
      .kind = EventKind::Contract,
      .effective_date = input.effective_date,
      .data = core::Json{{"employmentType", contract_kind_name(contract.input.kind)},
                         {"contractId", contract.id},
                         {"contractEnd", end}},
      .note = "Converted from casual terms: " + input.note};
  TAVORO_TRY(insert_employee_event(books, event));
  TAVORO_TRY(refresh_employee_record(books, input.employee_id));
  core::Json detail = core::Json::object();
  detail["employeeId"] = input.employee_id;
  detail["effectiveDate"] = input.effective_date;
  detail["kind"] = contract_kind_name(contract.input.kind);
  detail["note"] = input.note;
  return write_audit_log(books, kAuditHrCasualConverted, detail);
}

}  // namespace

core::Result<ConvertCasualInput> read_convert_casual_input(const core::Json& value) {
  return core::read_checked_record<ConvertCasualInput>(value);
}

core::Status convert_casual(BooksContext& books, const ConvertCasualInput& input) {
  TAVORO_TRY(
      check_required_text(input.note, kConversionNoteBytes, "Add a note for the conversion"));
  TAVORO_TRY(check_hr_date_room(input.effective_date));
  // The person is read inside the write, so two conversions at once never both
  // find a casual worker.
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const HrEmployee employee = TAVORO_TRY(load_leave_employee(ctx, input.employee_id));
    // This also refuses a repeat: once converted, the person is no longer casual.
    if (employee.input.employment_type != EmploymentType::Casual) {
      return std::unexpected(core::invalid_input("This person is not a casual worker"));
    }
    // The employee id arrives twice, at the top and inside the contract. Both must name the same
    // person, or the event would go to one and the contract to another.
    if (input.contract.employee_id != employee.id || input.contract.kind == ContractKind::Casual) {
      return std::unexpected(
          core::invalid_input("Choose term or permanent contract terms for this person"));
    }
    TAVORO_TRY(check_employee_write_date(employee, input.effective_date, kNotEmployedOnDate));
    return write_casual_conversion(ctx, input);
  });
}

}  // namespace tavoro::db
