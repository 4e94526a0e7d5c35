// The files payroll hands to the user: every return, card and payment file is
// one CSV text written from a layout (an ordered list of columns) by the one
// builder here, which guards each cell against spreadsheet formulas, names the
// file and warns when the layout's columns are not confirmed against the
// receiver's template. Built on it: the four monthly returns (PAYE employee
// sheet, NSSF, SHIF, housing levy) and the bank and M-PESA payment files of a
// posted run. Producing a file only reads the book.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

// ---- layouts and the builder -------------------------------------------------

enum class PayrollFilePurpose : std::uint8_t { Report, Upload, Intermediate };
std::string_view payroll_file_purpose_word(PayrollFilePurpose purpose);

struct PayrollFileColumn {
  std::string key{};
  std::string label{};
  bool numeric = false;
  std::optional<std::string> literal{};

  bool operator==(const PayrollFileColumn&) const = default;
};

struct PayrollFileLayout {
  std::string id{};
  std::string version{};
  PayrollFilePurpose purpose = PayrollFilePurpose::Report;
  bool confirmed = false;
  std::string source{};
  std::string notes{};
  bool header = true;
  std::vector<PayrollFileColumn> columns{};

  bool operator==(const PayrollFileLayout&) const = default;
};

struct PayrollFileWarning {
  std::string code{};
  std::optional<std::string> employee_id{};
  std::optional<std::string> employee_name{};
  std::optional<std::string> field{};
  std::string message{};

  bool operator==(const PayrollFileWarning&) const = default;
};

struct PayrollFileReconciliation {
  core::Amount file_total = 0;
  core::Amount run_total = 0;
  core::Amount excluded_total = 0;
  core::Amount rounding_difference = 0;
  core::Amount bank = 0;
  core::Amount mpesa = 0;
  core::Amount cash = 0;
  core::Amount non_positive = 0;

  bool operator==(const PayrollFileReconciliation&) const = default;
};

struct PayrollFile {
  std::string filename{};
  std::string mime_type{};
  std::string csv{};
  std::uint64_t row_count = 0;
  PayrollFileLayout layout{};
  std::vector<PayrollFileWarning> warnings{};
  PayrollFileReconciliation reconciliation{};
};

// One row of a file: cell text by column key.
using PayrollFileRow = std::map<std::string, std::string, std::less<>>;

// p9, paye, nssf, shif, ahl, mpesa, or bank-<id of a Kenyan bank layout>, matched
// byte for byte; anything else is INVALID_INPUT "Choose a payroll file layout".
core::Result<PayrollFileLayout> payroll_file_layout(std::string_view id);

// The file of the rows in the layout: the header line when the layout has one,
// then one line per row, CRLF between lines and none after the last; the
// LAYOUT_UNCONFIRMED warning first when the columns are not confirmed (or when
// non-taxable earnings make a PAYE sheet need review), duplicate warnings
// dropped. A row lacking a key its layout needs is INVALID_DATABASE; a cell over
// 1 MiB the CSV writer's error.
core::Result<PayrollFile> build_payroll_file(std::string_view layout_id, std::string_view name,
                                             std::span<const PayrollFileRow> rows,
                                             std::vector<PayrollFileWarning> warnings,
                                             const PayrollFileReconciliation& reconciliation);

// A warning about the whole file (no employee) or about a line's employee.
PayrollFileWarning file_warning(std::string_view code, const Employee* employee,
                                std::optional<std::string_view> field, std::string_view message);
// DETAILS_UPDATED: "Details updated since posting; <noun> uses the current ones."
PayrollFileWarning details_updated_warning(const Employee& employee, std::string_view noun);

core::Json serialize_payroll_file(const PayrollFile& file);

// Minor units as files print them: 123456 is 1234.56, -5 is -0.05.
std::string payroll_money_text(core::Amount amount);

// ---- the run of a file and the common row ---------------------------------------

struct RunForFile {
  PayrollRun run{};
  // Employees whose names, statutory numbers, payment method or disability
  // certificate changed since the run was posted.
  std::set<std::string, std::less<>> changed{};
};

// A posted, unreversed run that is not a draft, lines by employee id then line
// id, each line's employee details brought up to date from the current records.
// INVALID_INPUT "Choose an approved or paid payroll run that has not been
// reversed" otherwise.
core::Result<RunForFile> load_run_for_file(BooksContext& books, std::string_view run_id);

// Copies the current names, statutory numbers, payment method and disability
// certificate into the line's record; true when any of them differed. No
// current record (the employee was deleted) changes nothing.
bool refresh_line_employee(Employee& line_employee, const Employee* current);

// MISSING_FIELD / MALFORMED_FIELD for the KRA PIN, ID, NSSF and SHA numbers.
std::vector<PayrollFileWarning> check_statutory_fields(const Employee& employee);

// The 28 cells every return and payment file starts a line's row from.
PayrollFileRow statutory_employee_row(const PayrollLine& line, const PayrollRun& run);

// ---- the returns and the payment files --------------------------------------------

enum class StatutoryFileKind : std::uint8_t { Paye, Nssf, Shif, Ahl };
inline constexpr std::array<std::string_view, 4> kStatutoryFileKindWords{"paye", "nssf", "shif",
                                                                         "ahl"};

core::Result<PayrollFile> build_statutory_file(BooksContext& books, std::string_view run_id,
                                               StatutoryFileKind kind);

enum class PayrollFileBank : std::uint8_t { Generic, Equity, Kcb, Ncba, Coop, Stanbic, Absa };
inline constexpr std::array<std::string_view, 7> kPayrollFileBankWords{
    "generic", "equity", "kcb", "ncba", "coop", "stanbic", "absa"};

// An M-PESA number as sent: spaces, brackets and hyphens dropped, one leading
// "+" dropped, and a ten-digit local number's leading 0 made 254.
std::string normalize_mpesa_number(std::string_view number);

// The bank file (layout bank-<bank>) or, with `mpesa`, the M-PESA bulk file of a
// posted run. Employees whose new payment details wait for a second person are
// held out with a warning; every cent of the run's net pay is accounted for in
// the reconciliation, or the file is refused with CONSTRAINT.
core::Result<PayrollFile> build_payment_file(BooksContext& books, std::string_view run_id,
                                             std::string_view layout_id, bool mpesa);

// ---- new payment details waiting for a second person ------------------------------

enum class PayDetailSource : std::uint8_t { Hr, SelfService, Import };
// hr, self_service or import.
std::string_view pay_detail_source_word(PayDetailSource source);

// Opens a change of the employee's bank or M-PESA details made by the acting
// person, holding the employee out of the payment files until someone else
// confirms it. Nests in the caller's write.
core::Status record_pay_detail_change(BooksContext& books, std::string_view employee_id,
                                      PayDetailSource source);

// Confirms every open change of the employee's payment details. The person who
// made a change may not release it: a member is refused, the owner (and the
// device owner, where no member is signed in) only with a note. Nothing open is
// no write at all. The body of confirmPayDetailChange, which HR serves.
core::Status confirm_pay_detail_change(BooksContext& books, std::string_view employee_id,
                                       std::string_view note);

// payrollStatutoryFile, payrollBankFile, payrollMpesaFile.
BindingTable payroll_file_bindings();
// exportPayrollCsv (a run's lines) and exportEmployeesCsv (the pay records as
// the caller may see them): the CSV text itself.
BindingTable payroll_export_bindings();

}  // namespace tavoro::db
