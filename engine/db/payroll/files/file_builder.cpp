// The built-in layouts, the lookup by id and the one CSV writer of every payroll
// file.
#include <algorithm>
#include <array>

#include "core/csv_cell.hpp"
#include "core/result.hpp"
#include "db/payroll/files/payroll_files.hpp"
#include "db/payroll/payroll_text.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::db {
namespace {

// Turns rows of keyed text cells into a finished CSV file with its layout, warnings and totals,
// and then into JSON. build_payroll_file looks the layout up by id, adjusts its own copy, writes
// the cells in column order and hands back a PayrollFile, which serialize_payroll_file can then
// flatten. The lookup has two sources, the constant tables below and the bank layouts of pack_ke;
// both are copied into the same owning type, so the writer need not know which it has. Callers
// supply the cells, while the tables decide which are written, in what order and under which
// label.
constexpr std::string_view kLayoutVersion = "2026-11-14";
// Both failed lookups, of a bank and of a built-in id, answer with this one text.
constexpr std::string_view kChooseLayout = "Choose a payroll file layout";
// Takes the place of a layout's own notes when a file carries a NON_TAXABLE_EARNINGS warning.
constexpr std::string_view kNonTaxableNotes =
    "Review excluded non-taxable earnings against the current P10 return before filing.";

// One CSV column of a constant table. Its position in the array is its position in the file, so
// reordering entries changes the output.
struct LayoutColumn {
  // The cell to look up in a row. A layout may use a key twice, as kPayeColumns does with
  // taxableEarnings, and then one cell fills both columns.
  std::string_view key;
  std::string_view label;
  // Handed to csv_safe_cell along with the text. Nothing in this code formats the number, so the
  // cell must already hold its final digits.
  bool numeric;
  // A fixed text that wins over the row. Where it is set, the row needs no cell under the key.
  std::optional<std::string_view> literal;
};

// The constant form of a PayrollFileLayout. Its texts and columns are views and a span, which lets
// the whole table be constexpr; built_in_layout makes the owning copy.
struct BuiltInLayout {
  std::string_view id;
  PayrollFilePurpose purpose;
  // False adds a LAYOUT_UNCONFIRMED warning and puts "unverified-" into the filename.
  bool confirmed;
  // False leaves the labels out of the CSV, so its first line is the first row of data. The labels
  // still reach the JSON reply.
  bool header;
  std::string_view source;
  // Doubles as the message of the LAYOUT_UNCONFIRMED warning when the layout is not confirmed.
  std::string_view notes;
  // Refers to an array that must outlive the table, as the namespace-level constants here do.
  std::span<const LayoutColumn> columns;
};

// Marks a column whose text must come from the row.
constexpr auto kNone = std::nullopt;

// build_payment_file sets mobile and net itself, net in whole shillings. The identity number,
// reference and name must already be in the row from statutory_employee_row, or the build fails.
constexpr LayoutColumn kMpesaColumns[] = {
    {"mobile", "Mobile Number", false, kNone},
    {"documentType", "Document Type", false, "National ID"},
    {"identityNumber", "Document Number", false, kNone},
    {"net", "Amount", true, kNone},
    {"reference", "Purpose Of Payment", false, kNone},
    {"name", "Name", false, kNone},
};

// The total under "amount" is a cell like the others: nothing here adds A and B, so the caller
// must supply a sum that agrees with them.
constexpr LayoutColumn kAhlColumns[] = {
    {"identityNumber", "Member Number (ID Number)", false, kNone},
    {"name", "Member Name", false, kNone},
    {"kraPin", "KRA PIN", false, kNone},
    {"gross", "Gross Salary", true, kNone},
    {"basic", "Basic Salary", true, kNone},
    {"housingEmployee", "Member Contribution - Housing Levy (A)", true, kNone},
    {"housingEmployer", "Employer Contribution (B)", true, kNone},
    {"amount", "Total Contribution (A+B) (Ksh)", true, kNone},
};

constexpr LayoutColumn kShifColumns[] = {
    {"identityNumber", "ID Number", false, kNone}, {"name", "Employee Name", false, kNone},
    {"shaNumber", "SHA Number", false, kNone},     {"gross", "Gross Salary", true, kNone},
    {"shif", "Contribution", true, kNone},
};

// The key "amount" means the total contribution here and in kAhlColumns, but the sum to pay in a
// bank layout. A row is therefore built for one kind of file and should not be reused for another.
constexpr LayoutColumn kNssfColumns[] = {
    {"employeeId", "PAYROLL NUMBER", false, kNone},
    {"surname", "SURNAME", false, kNone},
    {"otherNames", "OTHER NAMES", false, kNone},
    {"identityNumber", "ID NO", false, kNone},
    {"kraPin", "KRA PIN", false, kNone},
    {"nssfNumber", "NSSF NO.", false, kNone},
    {"contributionType", "CONTRIBUTIONS TYPE", false, kNone},
    {"pensionableEarnings", "INCOME", true, kNone},
    {"incomeType", "INCOME TYPE", false, "1"},
    {"member", "MEMBER", true, kNone},
    {"employer", "EMPLOYER", true, kNone},
    {"amount", "TOTAL", true, kNone},
};

// This layout is written without a header, so only the order of the entries tells a reader which
// value is which. An entry added or moved shifts the later ones. The literals stand for values
// that the rows do not carry.
constexpr LayoutColumn kPayeColumns[] = {
    {"kraPin", "PIN of Employee", false, kNone},
    {"name", "Name of Employee", false, kNone},
    {"resident", "Residential Status", false, kNone},
    {"employeeType", "Type of Employee", false, "Primary Employee"},
    {"disabled", "Person With Disability", false, kNone},
    {"certificate", "Exemption Certificate Number", false, kNone},
    {"taxableEarnings", "Total Cash Pay", true, kNone},
    {"car", "Value of Car Benefit", true, "0.00"},
    {"meal", "Meal Allowance", true, "0.00"},
    {"nonCash", "Other Non Cash Benefits", true, "0.00"},
    {"housingType", "Type of Housing", false, "Benefit not given"},
    {"quarters", "Housing Benefit", true, "0.00"},
    {"otherBenefits", "Other Benefits", true, "0.00"},
    {"taxableEarnings", "Total Gross Pay", true, kNone},
    {"shif", "Social Health Insurance Fund", true, kNone},
    {"nssfEmployee", "NSSF Contribution", true, kNone},
    {"pensionPaid", "Actual Contribution", true, kNone},
    {"prmf", "Post Retirement Medical Fund", true, "0.00"},
    {"interest", "Mortgage Interest", true, kNone},
    {"housingEmployee", "Affordable Housing Levy", true, kNone},
    {"taxable", "Taxable Pay", true, kNone},
    {"personalRelief", "Monthly Personal Relief", true, kNone},
    {"insuranceRelief", "Amount of Insurance Relief", true, kNone},
    {"calculatedPaye", "PAYE Tax", false, ""},
    {"paye", "Self Assessed PAYE Tax", true, kNone},
};

// Each label of the card equals its key; only the names and texts are not
// numbers.
constexpr LayoutColumn kP9Columns[] = {
    {"employeeId", "employeeId", false, kNone},
    {"name", "name", false, kNone},
    {"kraPin", "kraPin", false, kNone},
    {"businessName", "businessName", false, kNone},
    {"businessPin", "businessPin", false, kNone},
    {"year", "year", false, kNone},
    {"month", "month", false, kNone},
    {"basic", "basic", true, kNone},
    {"benefits", "benefits", true, kNone},
    {"gross", "gross", true, kNone},
    {"nssf", "nssf", true, kNone},
    {"ownerOccupiedInterest", "ownerOccupiedInterest", true, kNone},
    {"retirementContribution", "retirementContribution", true, kNone},
    {"retirementDeductible", "retirementDeductible", true, kNone},
    {"shif", "shif", true, kNone},
    {"housingLevy", "housingLevy", true, kNone},
    {"chargeablePay", "chargeablePay", true, kNone},
    {"taxCharged", "taxCharged", true, kNone},
    {"personalRelief", "personalRelief", true, kNone},
    {"insuranceRelief", "insuranceRelief", true, kNone},
    {"paye", "paye", true, kNone},
};

// payroll_file_layout scans this table and takes the first matching id, so ids must be unique and
// must not start with "bank-", which is routed elsewhere. The array size is part of the type: a
// seventh row does not compile until the 6 is raised.
constexpr std::array<BuiltInLayout, 6> kBuiltInLayouts = {{
    {"p9", PayrollFilePurpose::Report, true, true,
     "https://www.kra.go.ke/images/publications/P9A-Form.pdf",
     "Tavoro annual CSV and PDF data, based on P9A fields. Benefits contains cash earnings above "
     "basic, not non-cash valuation. Quarters and PRMF are not tracked. Use posted chargeable pay "
     "and PAYE, including noted overrides.",
     kP9Columns},
    {"paye", PayrollFilePurpose::Upload, true, false,
     "https://www.kra.go.ke/images/publications/P10-Employee-Details-Sample.csv",
     "25 columns, no header; checked against P10_Return_Simplified-30.0.3.xlsm. Ordinary cash "
     "payroll only. Primary employment assumed. Non-cash benefits, quarters and PRMF are not "
     "tracked; review special cases.",
     kPayeColumns},
    {"nssf", PayrollFilePurpose::Intermediate, false, true,
     "https://www.nssf.or.ke/employers/return-specifications",
     "Official detail columns, contribution types 101 and 102. CSV detail extract only: official "
     "guide specifies an Excel workbook with an employer header. Convert using the current NSSF "
     "template; CSV upload compatibility unconfirmed.",
     kNssfColumns},
    {"shif", PayrollFilePurpose::Intermediate, false, true, "https://sha.go.ke/employers",
     "Best-known contribution schedule; exact current upload order and CSV support could not be "
     "confirmed. Compare with the employer portal template.",
     kShifColumns},
    {"ahl", PayrollFilePurpose::Intermediate, false, true,
     "https://www.kra.go.ke/individual/filing-paying/types-of-taxes/affordable-housing-levy",
     "Best-known iTax housing levy detail schedule. KRA's May 2024 guide describes Sheet M CSV "
     "imports. Current separate AHL template compatibility is unconfirmed; simplified P10 also "
     "includes AHL.",
     kAhlColumns},
    {"mpesa", PayrollFilePurpose::Intermediate, false, true,
     "https://developer.safaricom.co.ke/APIs/BusinessToCustomer",
     "Fields follow Safaricom B2C guide. Exact CSV order unconfirmed; current Business portal "
     "guide requires Excel, older Org portal uses XML. Convert to the portal template. Amounts "
     "exclude transfer and withdrawal fees.",
     kMpesaColumns},
}};

// Copies a constant row into owned strings. build_payroll_file may then change confirmed, purpose
// and notes for one file without touching the shared table.
PayrollFileLayout built_in_layout(const BuiltInLayout& row) {
  PayrollFileLayout layout{.id = std::string(row.id),
                           .version = std::string(kLayoutVersion),
                           .purpose = row.purpose,
                           .confirmed = row.confirmed,
                           .source = std::string(row.source),
                           .notes = std::string(row.notes),
                           .header = row.header,
                           .columns = {}};
  for (const LayoutColumn& column : row.columns) {
    // The literal is converted by hand because a string_view does not turn into a std::string
    // implicitly; an absent literal stays absent, which is different from an empty one.
    layout.columns.push_back(PayrollFileColumn{
        .key = std::string(column.key),
        .label = std::string(column.label),
        .numeric = column.numeric,
        .literal = column.literal ? std::optional<std::string>(*column.literal) : std::nullopt});
  }
  return layout;
}

// Bank layouts carry only column names, so the rest is filled in here. The id keeps its "bank-"
// prefix, and that is what later starts the filename.
PayrollFileLayout bank_layout(std::string_view id, const pack_ke::BulkLayout& row) {
  // The generic layout counts as a confirmed report. The other banks' layouts are unconfirmed
  // intermediates, so their files get the warning and the "unverified-" mark.
  const bool generic = row.id == "generic";
  PayrollFileLayout layout{
      .id = std::string(id),
      .version = std::string(kLayoutVersion),
      .purpose = generic ? PayrollFilePurpose::Report : PayrollFilePurpose::Intermediate,
      .confirmed = generic,
      .source = "Tavoro shared bank payment layouts",
      .notes = "Check this layout with your bank before upload.",
      .header = true,
      .columns = {}};
  for (const std::string& name : row.columns) {
    // One name serves as key and label, and "amount" is the one column treated as a number. A
    // differently named money column would be written as text.
    layout.columns.push_back(PayrollFileColumn{
        .key = name, .label = name, .numeric = name == "amount", .literal = std::nullopt});
  }
  return layout;
}

// Compares against ASCII ranges rather than using the locale, so the same name gives the same
// filename on any machine.
bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Leaves the employee's name out of the comparison, since the id already tells employees apart.
// Two warnings without an employee match when code, field and message agree.
bool same_warning(const PayrollFileWarning& a, const PayrollFileWarning& b) {
  return a.code == b.code && a.employee_id == b.employee_id && a.field == b.field &&
         a.message == b.message;
}

}  // namespace

// The switch has no default, so a compiler with switch warnings on can point out a new enumerator.
// The return after it covers a value outside the enumerators.
std::string_view payroll_file_purpose_word(PayrollFilePurpose purpose) {
  switch (purpose) {
    case PayrollFilePurpose::Report:
      return "report";
    case PayrollFilePurpose::Upload:
      return "upload";
    case PayrollFilePurpose::Intermediate:
      return "intermediate";
  }
  return "report";
}

// Writes an amount in cents with two decimals and no thousands separator: 1205 gives "12.05" and
// -1234 gives "-12.34".
std::string payroll_money_text(core::Amount amount) {
  // Negating in unsigned arithmetic keeps the lowest possible amount from overflowing, which a
  // plain minus on the signed value would do.
  const std::uint64_t magnitude =
      amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  // The sign is written separately because -50 has zero whole units: dividing alone would lose the
  // minus, while this gives "-0.50".
  std::string out = amount < 0 ? "-" : "";
  out += std::to_string(magnitude / 100);
  out += '.';
  const std::uint64_t cents = magnitude % 100;
  // Without the padding, 1205 would read "12.5" and be taken for 12.50.
  if (cents < 10) out += '0';
  out += std::to_string(cents);
  return out;
}

// The prefix decides which source is searched. An id that starts with "bank-" never falls through
// to the built-in table, even when no bank matches.
core::Result<PayrollFileLayout> payroll_file_layout(std::string_view id) {
  if (id.starts_with("bank-")) {
    // Skips the five characters of "bank-", so "bank-generic" is looked up as "generic".
    const std::string_view bank = id.substr(5);
    for (const pack_ke::BulkLayout& row : pack_ke::ke_payment_file_layouts()) {
      if (row.id == bank) return bank_layout(id, row);
    }
    return std::unexpected(core::invalid_input(kChooseLayout));
  }
  for (const BuiltInLayout& row : kBuiltInLayouts) {
    if (row.id == id) return built_in_layout(row);
  }
  return std::unexpected(core::invalid_input(kChooseLayout));
}

// A null employee makes a warning about the whole file, with neither id nor name. Otherwise both
// are copied, so the warning does not depend on the employee staying alive.
PayrollFileWarning file_warning(std::string_view code, const Employee* employee,
                                std::optional<std::string_view> field, std::string_view message) {
  PayrollFileWarning warning{.code = std::string(code),
                             .employee_id = std::nullopt,
                             .employee_name = std::nullopt,
                             .field = std::nullopt,
                             .message = std::string(message)};
  if (employee) {
    warning.employee_id = employee->id;
    warning.employee_name = employee->data.name;
  }
  if (field) warning.field = std::string(*field);
  return warning;
}

PayrollFileWarning details_updated_warning(const Employee& employee, std::string_view noun) {
  return file_warning(
      "DETAILS_UPDATED", &employee, std::nullopt,
      "Details updated since posting; " + std::string(noun) + " uses the current ones.");
}

// Fails as a whole on an unknown layout, a missing cell or a cell that csv_safe_cell refuses; no
// partial file comes back. The warnings are taken by value because they are extended and then
// moved from. The reconciliation is passed through unchecked, so the caller must have balanced it.
core::Result<PayrollFile> build_payroll_file(std::string_view layout_id, std::string_view name,
                                             std::span<const PayrollFileRow> rows,
                                             std::vector<PayrollFileWarning> warnings,
                                             const PayrollFileReconciliation& reconciliation) {
  PayrollFileLayout layout = TAVORO_TRY(payroll_file_layout(layout_id));
  const bool non_taxable = std::ranges::any_of(warnings, [](const PayrollFileWarning& warning) {
    return warning.code == "NON_TAXABLE_EARNINGS";
  });
  // Has to come before the confirmed check below. A confirmed layout such as paye is downgraded
  // here, and only then does it pick up the warning and the filename mark.
  if (non_taxable) {
    layout.confirmed = false;
    layout.purpose = PayrollFilePurpose::Intermediate;
    layout.notes = std::string(kNonTaxableNotes);
  }
  if (!layout.confirmed) {
    // Put at the front so that it is read before the warnings about single employees. It carries
    // the notes as they stand now, including the replaced ones.
    warnings.insert(warnings.begin(),
                    file_warning("LAYOUT_UNCONFIRMED", nullptr, std::nullopt, layout.notes));
  }

  std::vector<std::string> lines;
  lines.reserve(rows.size() + 1);
  if (layout.header) {
    std::string line;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      if (i > 0) line += ',';
      const std::string cell = TAVORO_TRY(core::csv_safe_cell(layout.columns[i].label, false));
      line += cell;
    }
    lines.push_back(std::move(line));
  }
  for (const PayrollFileRow& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      const PayrollFileColumn& column = layout.columns[i];
      if (i > 0) line += ',';
      std::string_view text;
      // The view points into the layout or the row, both of which outlive this step, so no copy is
      // needed.
      if (column.literal) {
        text = *column.literal;
      } else {
        const auto cell = row.find(column.key);
        // A missing cell is an error, not a blank column. A caller with nothing to say must store
        // an empty text under the key, as build_payment_file does for paybill and till.
        if (cell == row.end()) return std::unexpected(core::invalid_database());
        text = cell->second;
      }
      const std::string cell = TAVORO_TRY(core::csv_safe_cell(text, column.numeric));
      line += cell;
    }
    lines.push_back(std::move(line));
  }

  // Keeps the first of equal warnings and the order of the rest. Each is compared with those
  // already kept, so the work grows with the square of the count.
  std::vector<PayrollFileWarning> kept;
  for (PayrollFileWarning& warning : warnings) {
    const bool seen = std::ranges::any_of(
        kept, [&](const PayrollFileWarning& earlier) { return same_warning(earlier, warning); });
    if (!seen) kept.push_back(std::move(warning));
  }

  std::string filename = layout.id + "-";
  if (!layout.confirmed) filename += "unverified-";
  // Works on bytes: "a/b" becomes "a_b", and a character of two UTF-8 bytes becomes two
  // underscores.
  for (char c : name) filename += is_name_byte(c) ? c : '_';
  filename += ".csv";

  std::string csv;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break goes between lines only, so the text does not end in one. With a header and no
    // rows, the CSV is the header alone.
    if (i > 0) csv += "\r\n";
    csv += lines[i];
  }
  // row_count is the number of data rows and leaves the header line out.
  return PayrollFile{.filename = std::move(filename),
                     .mime_type = "text/csv;charset=utf-8",
                     .csv = std::move(csv),
                     .row_count = rows.size(),
                     .layout = std::move(layout),
                     .warnings = std::move(kept),
                     .reconciliation = reconciliation};
}

// The JSON names are what callers read, so renaming one breaks them even though the C++ still
// compiles.
core::Json serialize_payroll_file(const PayrollFile& file) {
  core::Json columns = core::Json::array();
  for (const PayrollFileColumn& column : file.layout.columns) {
    columns.push_back({{"key", column.key},
                       {"label", column.label},
                       {"numeric", column.numeric},
                       {"literal", optional_text_json(column.literal)}});
  }
  core::Json layout = {{"id", file.layout.id},
                       {"version", file.layout.version},
                       {"purpose", payroll_file_purpose_word(file.layout.purpose)},
                       {"confirmed", file.layout.confirmed},
                       {"source", file.layout.source},
                       {"notes", file.layout.notes},
                       {"header", file.layout.header},
                       {"columns", std::move(columns)}};
  core::Json warnings = core::Json::array();
  for (const PayrollFileWarning& warning : file.warnings) {
    warnings.push_back({{"code", warning.code},
                        {"employeeId", optional_text_json(warning.employee_id)},
                        {"employeeName", optional_text_json(warning.employee_name)},
                        {"field", optional_text_json(warning.field)},
                        {"message", warning.message}});
  }
  const PayrollFileReconciliation& totals = file.reconciliation;
  core::Json out = core::Json::object();
  out["filename"] = file.filename;
  out["mimeType"] = file.mime_type;
  out["csv"] = file.csv;
  out["rowCount"] = file.row_count;
  out["layout"] = std::move(layout);
  out["warnings"] = std::move(warnings);
  // The totals go out as plain amounts in cents: 150050 here is the sum that payroll_money_text
  // would write as "1500.50".
  out["reconciliation"] = {{"fileTotal", totals.file_total},
                           {"runTotal", totals.run_total},
                           {"excludedTotal", totals.excluded_total},
                           {"roundingDifference", totals.rounding_difference},
                           {"bank", totals.bank},
                           {"mpesa", totals.mpesa},
                           {"cash", totals.cash},
                           {"nonPositive", totals.non_positive}};
  return out;
}

}  // namespace tavoro::db
