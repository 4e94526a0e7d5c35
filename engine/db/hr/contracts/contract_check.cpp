// Reading a stored version back, with the Employment Act warnings on its
// particulars. The warnings are never stored: they always reflect the version
// and the employee's other versions as they stand now.
#include <nlohmann/json.hpp>

#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/company_pack.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/contracts/contracts.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kContractParticularsLaw = "Employment Act s.10(2)";
constexpr std::string_view kContractProbationLaw = "Employment Act s.42";
// Counts the contracts themselves, the present one included: a first fixed term and two renewals
// already make 3.
constexpr int kFixedTermRenewalsInARow = 3;

// Keeps null apart from bad data: a null column gives none, while a column missing from the row, a
// value that is no integer or one out of range is a storage error.
core::Result<std::optional<std::uint32_t>> row_count(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(&found->second);
  // The range is checked while the number is still 64 bits wide. Cast first, 4294967296 would wrap
  // to 0 and pass as a real count.
  if (number == nullptr || *number < 0 || *number > std::int64_t{UINT32_MAX}) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(*number);
}

// Text that is not JSON and JSON that does not read as particulars both end as a storage error.
// The reader's own error is replaced, because the fault lies in the stored row and not in anything
// the caller sent.
core::Result<ContractParticulars> stored_particulars(const RowMap& row) {
  const std::string_view text = TAVORO_TRY(row_str(row, "particulars_json"));
  const core::Json value = core::parse_json(text);
  if (value.is_discarded()) return std::unexpected(core::storage_error());
  auto particulars = read_contract_particulars(value);
  if (!particulars) return std::unexpected(core::storage_error());
  return std::move(*particulars);
}

// Rebuilds the contract column by column. One column that does not read fails the whole contract,
// so no half-filled one reaches the warnings.
core::Result<EmployeeContract> read_contract_row(const RowMap& row) {
  EmployeeContract contract;
  ContractInput& input = contract.input;
  input.particulars = TAVORO_TRY(stored_particulars(row));
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  contract.id = std::string(id);
  // The id is kept in both places, so the input part can stand alone as a reference to this stored
  // version.
  input.id = contract.id;
  const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
  input.employee_id = std::string(employee_id);
  input.kind = TAVORO_TRY(row_word<ContractKind>(row, "kind", kContractKindWords));
  const std::string_view start = TAVORO_TRY(row_str(row, "start_date"));
  input.start_date = TAVORO_TRY(core::parse_iso_date(start));
  const std::optional<std::string> end = TAVORO_TRY(row_text(row, "end_date"));
  if (end) input.end_date = TAVORO_TRY(core::parse_iso_date(*end));
  input.probation_months = TAVORO_TRY(row_count(row, "probation_months"));
  input.notice_days = TAVORO_TRY(row_count(row, "notice_days"));
  const std::optional<std::uint32_t> version = TAVORO_TRY(row_count(row, "version"));
  // row_count lets null through for the optional columns, but a version is required:
  // fixed_terms_in_a_row uses it to tell which contracts came before.
  if (!version) return std::unexpected(core::storage_error());
  contract.version = *version;
  contract.status = TAVORO_TRY(row_word<ContractStatus>(row, "status", kContractStatusWords));
  contract.issued_at = TAVORO_TRY(row_text(row, "issued_at"));
  contract.signed_at = TAVORO_TRY(row_text(row, "signed_at"));
  contract.signed_attachment_id = TAVORO_TRY(row_text(row, "signed_attachment_id"));
  contract.employee_ack_at = TAVORO_TRY(row_text(row, "employee_ack_at"));
  contract.ack_method =
      TAVORO_TRY(row_optional_word<AckMethod>(row, "ack_method", kAckMethodWords));
  return contract;
}

// Text made only of white space counts as not filled in.
bool particular_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

// Gathers all the gaps into one warning, with the labels in table order and remuneration last, for
// instance "Add the missing particulars: duration, remuneration." Age, sex, the dates, collective
// agreements and overseas terms are not looked at here.
std::optional<HrWarning> missing_particulars(const ContractParticulars& p) {
  // Holds pointers into `p`, so the texts are not copied; the table is used only while `p` is
  // alive.
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"employer's name", &p.employer_name},
      {"employer's postal address", &p.employer_postal_address},
      {"employee's name", &p.employee_name},
      {"permanent address", &p.permanent_address},
      {"job description", &p.job_description},
      {"duration", &p.duration},
      {"place of work", &p.place_of_work},
      {"hours of work", &p.hours_of_work},
      {"payment interval", &p.payment_interval},
      {"leave terms", &p.leave_terms},
      {"sickness terms", &p.sickness_terms},
      {"pension terms", &p.pension_terms},
      {"notice terms", &p.notice_terms},
  };
  std::string labels;
  const auto add = [&labels](std::string_view label) {
    if (!labels.empty()) labels += ", ";
    labels += label;
  };
  for (const auto& [label, text] : texts) {
    if (particular_blank(*text)) add(label);
  }
  // An amount cannot be blank, so zero or less stands for not filled in.
  if (p.remuneration <= 0) add("remuneration");
  if (labels.empty()) return std::nullopt;
  return overridable_warning("contract_particulars_missing",
                             "Add the missing particulars: " + labels + ".",
                             kContractParticularsLaw);
}

// This version and the ones before it, newest first, counted while they are
// fixed terms: drafts and superseded versions count too.
core::Result<int> fixed_terms_in_a_row(BooksContext& books, const EmployeeContract& contract) {
  // The version limit keeps later contracts out, so an old version is judged only by what came
  // before it.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT kind FROM employee_contracts WHERE employee_id=? AND version<=? ORDER BY version "
      "DESC",
      {SqlValue(contract.input.employee_id), SqlValue(std::int64_t{contract.version})}));
  int count = 0;
  for (const RowMap& row : rows) {
    const ContractKind kind = TAVORO_TRY(row_word<ContractKind>(row, "kind", kContractKindWords));
    // The first contract of another kind ends the run. If versions 1 to 4 are fixed-term,
    // permanent, fixed-term and fixed-term, version 4 counts 2 and not 3.
    if (kind != ContractKind::FixedTerm) break;
    ++count;
  }
  return count;
}

// Returns the warnings in a fixed order: particulars, fixed term, probation. A book with no
// company is an error, while a company on a pack other than "ke" gets an empty list, since the
// rules quoted here are Kenyan law.
core::Result<std::vector<HrWarning>> particulars_warnings(BooksContext& books,
                                                          const EmployeeContract& contract) {
  std::vector<HrWarning> warnings;
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  if (!pack) return std::unexpected(core::invalid_input("No company"));
  if (*pack != "ke") return warnings;
  const ContractInput& input = contract.input;
  if (auto missing = missing_particulars(input.particulars)) warnings.push_back(*missing);
  if (input.kind == ContractKind::FixedTerm) {
    if (!input.end_date) {
      warnings.push_back(overridable_warning("fixed_term_without_end",
                                             "A fixed-term contract needs an end date.",
                                             "Employment Act s.10(3)"));
    }
    // Counted whether or not an end date is given, so one contract can carry both fixed-term
    // warnings.
    const int in_a_row = TAVORO_TRY(fixed_terms_in_a_row(books, contract));
    if (in_a_row >= kFixedTermRenewalsInARow) {
      warnings.push_back(overridable_warning(
          "fixed_term_renewal_expectation",
          "This is the third fixed-term contract in a row. Repeated renewals can create a "
          "legitimate expectation of renewal.",
          "Case law on fixed-term renewals"));
    }
  }
  // No months given counts as 0, which can never be over the limit. A contract of the probationary
  // kind still comes in here without months, because it needs the written clause all the same.
  const std::uint32_t months = input.probation_months.value_or(0);
  if (input.kind == ContractKind::Probationary || months > 0) {
    // The pack as built: a book's own overrides do not move the statutory line.
    if (months > pack_ke::ke_hr_pack().probation.max_months) {
      warnings.push_back(overridable_warning(
          "probation_over_six_months",
          "Probation is up to 6 months; longer needs the employee's agreement to extend.",
          kContractProbationLaw));
    }
    const auto& clause = input.particulars.written_probation_clause;
    // A clause that is absent and one holding only white space are treated alike.
    if (!clause || particular_blank(*clause)) {
      warnings.push_back(overridable_warning("probation_clause_missing",
                                             "Write the probation clause into the contract; s.42 "
                                             "applies only to probation agreed in writing.",
                                             kContractProbationLaw));
    }
  }
  return warnings;
}

}  // namespace

// The row is read first because the warnings need the parsed kind, dates, version and employee id.
// The book is needed as well, for the company's pack and the employee's earlier versions.
core::Result<EmployeeContract> check_contract(BooksContext& books, const RowMap& row) {
  EmployeeContract contract = TAVORO_TRY(read_contract_row(row));
  contract.warnings = TAVORO_TRY(particulars_warnings(books, contract));
  return contract;
}

// An id with no row is reported as not found, apart from the storage errors of a row that exists
// but does not read. A contract found goes through check_contract, so it comes back with its
// warnings.
core::Result<EmployeeContract> load_contract(BooksContext& books, std::string_view contract_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM employee_contracts WHERE id=?",
                                 {SqlValue(std::string(contract_id))}));
  if (!row) return std::unexpected(core::not_found("Contract not found"));
  return check_contract(books, *row);
}

}  // namespace tavoro::db
