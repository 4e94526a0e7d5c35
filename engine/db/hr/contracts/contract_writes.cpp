// Saving, issuing and signing contract versions, and what a caller may see of
// them. Every write runs inside the caller's write transaction, so a failed
// save leaves no version number, row, event or audit event behind.
#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>
#include <utility>

#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/hr/contracts/contracts.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrContractSaved{"hr.contract.saved", FieldClass::General};
const AuditAction kAuditHrContractIssued{"hr.contract.issued", FieldClass::General};
const AuditAction kAuditHrContractSigned{"hr.contract.signed", FieldClass::General};
const AuditAction kAuditHrContractAcknowledged{"hr.contract.acknowledged", FieldClass::General};

constexpr std::uint32_t kMaxContractProbationMonths = 12;
constexpr std::uint32_t kMaxContractNoticeDays = 365;
constexpr std::size_t kShortParticularBytes = 512;
constexpr std::size_t kLongParticularBytes = 4000;
constexpr std::size_t kMaxCollectiveAgreements = 20;
constexpr std::uint64_t kMaxContractVersion = std::numeric_limits<std::uint32_t>::max();

core::Status check_lengths(const ContractParticulars& p) {
  for (const std::string* text :
       {&p.employer_name, &p.employer_postal_address, &p.employee_name, &p.permanent_address,
        &p.duration, &p.place_of_work, &p.hours_of_work, &p.payment_interval}) {
    TAVORO_TRY(core::check_text_length(text->size(), kShortParticularBytes));
  }
  for (const std::string* text :
       {&p.job_description, &p.leave_terms, &p.sickness_terms, &p.pension_terms, &p.notice_terms}) {
    TAVORO_TRY(core::check_text_length(text->size(), kLongParticularBytes));
  }
  if (p.collective_agreements.size() > kMaxCollectiveAgreements) {
    return std::unexpected(core::invalid_input("Too many collective agreements"));
  }
  for (const std::string& agreement : p.collective_agreements) {
    TAVORO_TRY(core::check_text_length(agreement.size(), kLongParticularBytes));
  }
  for (const std::optional<std::string>* text : {&p.overseas_terms, &p.written_probation_clause}) {
    if (*text) TAVORO_TRY(core::check_text_length((*text)->size(), kLongParticularBytes));
  }
  return {};
}

core::Status check_terms(const BooksContext& books, const ContractInput& input) {
  TAVORO_TRY(check_hr_date_room(input.start_date));
  TAVORO_TRY(check_optional_hr_date_room(input.end_date, "Choose an end date"));
  TAVORO_TRY(check_hr_date_room(input.particulars.start_date, "Choose a start date"));
  TAVORO_TRY(check_hr_date_room(input.particulars.continuous_service_from,
                                "Choose a continuous service date"));
  if (input.probation_months.value_or(0) > kMaxContractProbationMonths) {
    return std::unexpected(core::invalid_input("Probation is at most 12 months"));
  }
  if (input.notice_days.value_or(0) > kMaxContractNoticeDays) {
    return std::unexpected(core::invalid_input("Notice is at most 365 days"));
  }
  if (input.end_date && *input.end_date < input.start_date) {
    return std::unexpected(core::invalid_input("The end date must be on or after the start date"));
  }
  TAVORO_TRY(check_lengths(input.particulars));
  if (input.particulars.remuneration > 0)
    TAVORO_TRY(require_hr_permission(books, kPayrollViewGrant));
  return {};
}

std::string version_counter_key(std::string_view employee_id) {
  return "hr.version:contract:" + std::string(employee_id);
}

// The next free version number of the employee: above the counter, skipping
// numbers a row already holds (versions written by another device, say).
core::Result<std::uint32_t> next_version(BooksContext& books, std::string_view employee_id) {
  const std::string key = version_counter_key(employee_id);
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, key));
  std::uint64_t last = 0;
  if (stored) {
    const char* end = stored->data() + stored->size();
    const auto [ptr, error] = std::from_chars(stored->data(), end, last);
    if (error != std::errc() || ptr != end || last > kMaxContractVersion) {
      return std::unexpected(core::storage_error());
    }
  }
  for (std::uint64_t candidate = last + 1; candidate <= kMaxContractVersion; ++candidate) {
    const SqlValue taken = TAVORO_TRY(query_scalar(
        books.connection, "SELECT 1 FROM employee_contracts WHERE employee_id=? AND version=?",
        {SqlValue(std::string(employee_id)), SqlValue(static_cast<std::int64_t>(candidate))}));
    if (std::holds_alternative<std::monostate>(taken)) {
      TAVORO_TRY(set_meta_value(books, key, std::to_string(candidate)));
      return static_cast<std::uint32_t>(candidate);
    }
  }
  return std::unexpected(core::storage_error());
}

SqlValue optional_count(const std::optional<std::uint32_t>& value) {
  return value ? SqlValue(std::int64_t{*value}) : SqlValue();
}

core::Result<std::string> insert_draft(BooksContext& books, const ContractInput& input,
                                       const std::string& particulars) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::uint32_t version = TAVORO_TRY(next_version(books, input.employee_id));
  std::string id = core::stable_id("contract|" + input.employee_id + "|" + std::to_string(version));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO employee_contracts(id,employee_id,version,kind,start_date,end_date,"
      "probation_months,notice_days,particulars_json,status,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,'draft',?)",
      {SqlValue(id), SqlValue(input.employee_id), SqlValue(std::int64_t{version}),
       SqlValue(std::string(contract_kind_name(input.kind))), SqlValue(input.start_date),
       sql_optional_text(input.end_date), optional_count(input.probation_months),
       optional_count(input.notice_days), SqlValue(particulars), SqlValue(now)}));
  return id;
}

core::Status update_draft(BooksContext& books, const ContractInput& input,
                          const std::string& particulars) {
  const EmployeeContract stored = TAVORO_TRY(load_contract(books, *input.id));
  if (stored.input.employee_id != input.employee_id) {
    return std::unexpected(core::invalid_input("This contract belongs to someone else"));
  }
  if (stored.status != ContractStatus::Draft) {
    return std::unexpected(
        core::invalid_input("An issued contract can't change. Save a new version instead."));
  }
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE employee_contracts SET kind=?,start_date=?,end_date=?,"
      "probation_months=?,notice_days=?,particulars_json=? WHERE id=?",
      {SqlValue(std::string(contract_kind_name(input.kind))), SqlValue(input.start_date),
       sql_optional_text(input.end_date), optional_count(input.probation_months),
       optional_count(input.notice_days), SqlValue(particulars), SqlValue(*input.id)}));
  return {};
}

bool caller_is_employee(const BooksContext& books, const StoredEmployee& employee) {
  return employee.user_id && *employee.user_id == current_actor(books).id;
}

core::Json contract_detail(std::string_view contract_id) {
  return core::Json{{"contractId", contract_id}};
}

core::Result<EmployeeContract> reload_redacted(BooksContext& books, std::string_view contract_id) {
  EmployeeContract contract = TAVORO_TRY(load_contract(books, contract_id));
  return redact_contract(books, std::move(contract));
}

}  // namespace

core::Result<EmployeeContract> check_contract_input(BooksContext& books,
                                                    const ContractInput& input) {
  TAVORO_TRY(load_employee(books, input.employee_id));
  TAVORO_TRY(check_terms(books, input));
  const std::string particulars =
      TAVORO_TRY(compact_json_text(contract_particulars_to_json(input.particulars)));
  if (!input.id) {
    const std::string id = TAVORO_TRY(insert_draft(books, input, particulars));
    return load_contract(books, id);
  }
  TAVORO_TRY(update_draft(books, input, particulars));
  return load_contract(books, *input.id);
}

core::Result<EmployeeContract> write_contract_save(BooksContext& books,
                                                   const ContractInput& input) {
  EmployeeContract saved = TAVORO_TRY(check_contract_input(books, input));
  TAVORO_TRY(
      write_audit_log(books, kAuditHrContractSaved,
                      core::Json{{"contractId", saved.id}, {"employeeId", input.employee_id}}));
  return redact_contract(books, std::move(saved));
}

core::Result<EmployeeContract> write_contract_issue(BooksContext& books,
                                                    const EmployeeContract& contract) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string& employee_id = contract.input.employee_id;
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE employee_contracts SET status='superseded' WHERE employee_id=? "
                         "AND status IN ('issued','signed') AND id<>?",
                         {SqlValue(employee_id), SqlValue(contract.id)}));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE employee_contracts SET status='issued',issued_at=? WHERE id=?",
                         {SqlValue(now), SqlValue(contract.id)}));
  const core::Json end =
      contract.input.end_date ? core::Json(*contract.input.end_date) : core::Json(nullptr);
  const EmployeeEventInput event{
      .employee_id = employee_id,
      .kind = EventKind::Contract,
      .effective_date = contract.input.start_date,
      .data = core::Json{{"contractEnd", end},
                         {"employmentType", contract_kind_name(contract.input.kind)},
                         {"contractId", contract.id}},
      .note = "Contract version " + std::to_string(contract.version) + " issued"};
  TAVORO_TRY(insert_employee_event(books, event));
  TAVORO_TRY(refresh_employee_record(books, employee_id));
  TAVORO_TRY(write_audit_log(books, kAuditHrContractIssued, contract_detail(contract.id)));
  return reload_redacted(books, contract.id);
}

core::Result<EmployeeContract> write_contract_signed(BooksContext& books,
                                                     const ContractSignatureInput& input) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE employee_contracts SET status='signed',signed_at=COALESCE(signed_at,?),"
                  "signed_attachment_id=?,employee_ack_at=COALESCE(employee_ack_at,?),"
                  "ack_method=COALESCE(ack_method,?) WHERE id=?",
                  {SqlValue(now), SqlValue(input.signed_attachment_id), SqlValue(now),
                   SqlValue(std::string(ack_method_text(input.ack_method))), SqlValue(input.id)}));
  TAVORO_TRY(write_audit_log(books, kAuditHrContractSigned, contract_detail(input.id)));
  return reload_redacted(books, input.id);
}

core::Status write_contract_self_ack(BooksContext& books, std::string_view contract_id) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE employee_contracts SET employee_ack_at=?,ack_method='self' "
                         "WHERE id=?",
                         {SqlValue(now), SqlValue(std::string(contract_id))}));
  return write_audit_log(books, kAuditHrContractAcknowledged, contract_detail(contract_id));
}

core::Result<std::vector<EmployeeContract>> list_employee_contracts(BooksContext& books,
                                                                    std::string_view employee_id) {
  TAVORO_TRY(load_employee(books, employee_id));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM employee_contracts WHERE employee_id=? ORDER BY version",
      {SqlValue(std::string(employee_id))}));
  std::vector<EmployeeContract> contracts;
  contracts.reserve(rows.size());
  for (const RowMap& row : rows) {
    EmployeeContract read = TAVORO_TRY(check_contract(books, row));
    EmployeeContract shown = TAVORO_TRY(redact_contract(books, std::move(read)));
    contracts.push_back(std::move(shown));
  }
  return contracts;
}

core::Result<EmployeeContract> redact_contract(BooksContext& books, EmployeeContract contract) {
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, contract.input.employee_id));
  if (caller_is_employee(books, employee)) return contract;
  const bool pay = hr_permission_held(books, kPayrollViewGrant);
  const bool sensitive = hr_permission_held(books, kHrSensitiveGrant);
  if (!pay) contract.input.particulars.remuneration = 0;
  if (!sensitive) contract.input.particulars.sex.reset();
  if (!pay || !sensitive) contract.signed_attachment_id.reset();
  return contract;
}

bool caller_may_see_contract_pay(BooksContext& books, std::string_view employee_id) {
  if (hr_permission_held(books, kPayrollViewGrant)) return true;
  const auto employee = load_employee(books, employee_id);
  return employee && caller_is_employee(books, *employee);
}

}  // namespace tavoro::db
