// Written contracts of employment: numbered versions of an employee's contract,
// each carrying the statutory written particulars. A version is a draft HR may
// change, then issued (replacing the employee's earlier live version), then
// marked signed once the paper copy is uploaded. Every read carries the
// Employment Act warnings of the particulars check, computed afresh.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/company/paper_money.hpp"
#include "db/hr/acknowledgements/ack_method.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/events/employee_events.hpp"

namespace tavoro::db {

enum class ContractStatus : std::uint8_t { Draft, Issued, Signed, Superseded };
inline constexpr std::array<std::string_view, 4> kContractStatusWords{"draft", "issued", "signed",
                                                                      "superseded"};

std::string_view contract_status_word(ContractStatus status);

// The written particulars of employment, in their stored order.
struct ContractParticulars {
  std::string employer_name{};
  std::string employer_postal_address{};
  std::string employee_name{};
  std::optional<std::uint32_t> age{};
  std::string permanent_address{};
  std::optional<std::string> sex{};
  std::string job_description{};
  std::string start_date{};
  std::string continuous_service_from{};
  std::string duration{};
  std::string place_of_work{};
  std::string hours_of_work{};
  core::Amount remuneration = 0;
  std::string payment_interval{};
  std::string leave_terms{};
  std::string sickness_terms{};
  std::string pension_terms{};
  std::string notice_terms{};
  std::vector<std::string> collective_agreements{};
  std::optional<std::string> overseas_terms{};
  std::optional<std::string> written_probation_clause{};

  bool operator==(const ContractParticulars&) const = default;
};

struct ContractInput {
  std::optional<std::string> id{};
  std::string employee_id{};
  ContractKind kind = ContractKind::Permanent;
  std::string start_date{};
  std::optional<std::string> end_date{};
  std::optional<std::uint32_t> probation_months{};
  std::optional<std::uint32_t> notice_days{};
  ContractParticulars particulars{};

  bool operator==(const ContractInput&) const = default;
};

struct EmployeeContract {
  std::string id{};
  std::uint32_t version = 0;
  ContractInput input{};
  ContractStatus status = ContractStatus::Draft;
  std::optional<std::string> issued_at{};
  std::optional<std::string> signed_at{};
  std::optional<std::string> signed_attachment_id{};
  std::optional<std::string> employee_ack_at{};
  std::optional<AckMethod> ack_method{};
  std::vector<HrWarning> warnings{};

  bool operator==(const EmployeeContract&) const = default;
};

struct ContractSignatureInput {
  std::string id{};
  std::string signed_attachment_id{};
  AckMethod ack_method = AckMethod::RecordedByHr;
};

// ---- reading and writing the records ---------------------------------------------
// Objects with exactly their keys, or arrays of their values in key order;
// INVALID_INPUT kCheckFields when they do not read.
core::Result<ContractParticulars> read_contract_particulars(const core::Json& value);
core::Result<ContractInput> read_contract_input(const core::Json& value);
core::Result<ContractSignatureInput> read_contract_signature_input(const core::Json& value);

// All 21 keys in order, absent optional values as null.
core::Json contract_particulars_to_json(const ContractParticulars& particulars);
core::Json contract_input_to_json(const ContractInput& input);
core::Json employee_contract_to_json(const EmployeeContract& contract);
core::Json employee_contracts_json(const std::vector<EmployeeContract>& contracts);

// ---- reading stored versions -------------------------------------------------------
// One stored row with the warnings of the particulars check. A row that does not
// read is STORAGE_ERROR (a stored date that is not a day, the date rule's error).
core::Result<EmployeeContract> check_contract(BooksContext& books, const RowMap& row);

// NOT_FOUND "Contract not found" when no row has the id.
core::Result<EmployeeContract> load_contract(BooksContext& books, std::string_view contract_id);

// The employee's versions in version order, each redacted for the caller;
// NOT_FOUND "Employee not found" for an unknown employee.
core::Result<std::vector<EmployeeContract>> list_employee_contracts(BooksContext& books,
                                                                    std::string_view employee_id);

// Clears what the caller may not see: the pay without payroll.view, sex without
// hr.sensitive, the signed copy unless both are held. The employee sees their own.
core::Result<EmployeeContract> redact_contract(BooksContext& books, EmployeeContract contract);

// ---- writes (inside the caller's write transaction) ---------------------------------
// Checks the input and saves it as a draft: a new version without an id, a
// change of the draft otherwise. Writes no audit event of its own.
core::Result<EmployeeContract> check_contract_input(BooksContext& books,
                                                    const ContractInput& input);

// check_contract_input, the audit event, then the redacted result.
core::Result<EmployeeContract> write_contract_save(BooksContext& books, const ContractInput& input);

// Issues the draft: the employee's other live versions become superseded, a
// contract event is recorded from the start date, the record is refreshed.
core::Result<EmployeeContract> write_contract_issue(BooksContext& books,
                                                    const EmployeeContract& contract);

// Records the signed copy; a first signature and acknowledgement keep their
// instants and method, the copy is always replaced.
core::Result<EmployeeContract> write_contract_signed(BooksContext& books,
                                                     const ContractSignatureInput& input);

// The employee's own acknowledgement from self-service.
core::Status write_contract_self_ack(BooksContext& books, std::string_view contract_id);

// Whether the caller may read the pay of this employee's contract: payroll.view,
// or being the employee; an employee that cannot be loaded gives no.
bool caller_may_see_contract_pay(BooksContext& books, std::string_view employee_id);

// ---- the printable contract ------------------------------------------------------------
// The text lines of the printed version; the pay line only when given the
// book's money to write it in.
std::vector<std::string> contract_text_lines(const EmployeeContract& contract,
                                             const PaperMoney* pay);

// The version as a PDF named contract-v{version}.pdf, titled "Contract of
// employment"; the pay line only for a caller who may see pay or is the employee.
core::Result<HrFile> render_contract_text(BooksContext& books, std::string_view contract_id);

}  // namespace tavoro::db
