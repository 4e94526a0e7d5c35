// The two spreadsheet exports of payroll: a run's lines with their statutory
// figures and overrides, and the employees' pay records as the caller may see
// them. Both answer the CSV text itself; every cell goes through the core's
// formula guard.
#include <array>

#include "core/csv_rows.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/payroll/employees/employee_list.hpp"
#include "db/payroll/files/payroll_files.hpp"

namespace tavoro::db {
namespace {

using Args = std::span<const core::Json>;

// In the order of PayrollFigure.
constexpr std::array<std::string_view, kPayrollFigureCount> kOverrideLabels{
    "Owner-occupied interest",
    "PAYE",
    "NSSF Tier I",
    "NSSF Tier II",
    "NSSF employee",
    "NSSF employer",
    "SHIF",
    "Housing levy employee",
    "Housing levy employer",
    "NITA",
    "Taxable pay",
    "Personal relief",
    "Insurance relief",
    "Deductible pension"};

// The names are the header row, and their order is also the cell order that export_payroll_body
// writes by hand. A column added, moved or dropped here needs the same change there, and the
// positions in kRunNumberColumns shift with it.
constexpr std::array<std::string_view, 18> kRunColumns{"period",
                                                       "periodStart",
                                                       "periodEnd",
                                                       "employeeId",
                                                       "name",
                                                       "gross",
                                                       "taxable",
                                                       "paye",
                                                       "nssfEmployee",
                                                       "nssfEmployer",
                                                       "shif",
                                                       "housingEmployee",
                                                       "housingEmployer",
                                                       "nita",
                                                       "deductions",
                                                       "net",
                                                       "ratesEffectiveFrom",
                                                       "overrides"};
// Zero-based positions in kRunColumns that hold money, from gross at 5 to net at 15. The date at
// 16 and the override text at 17 stay out, so the CSV writer is told they are text.
constexpr std::array<std::size_t, 11> kRunNumberColumns{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Each name doubles as the key looked up in the employee's JSON record, so the spelling must match
// the record's keys. A name the record lacks gives an empty cell rather than an error.
constexpr std::array<std::string_view, 50> kEmployeeColumns{"id",
                                                            "name",
                                                            "kraPin",
                                                            "identityNumber",
                                                            "nssfNumber",
                                                            "shaNumber",
                                                            "phone",
                                                            "email",
                                                            "paymentMethod",
                                                            "employmentType",
                                                            "frequency",
                                                            "startDate",
                                                            "endDate",
                                                            "jobTitle",
                                                            "resident",
                                                            "disabilityExemption",
                                                            "disabilityExpiry",
                                                            "basicPay",
                                                            "recurringItems",
                                                            "customFields",
                                                            "dims",
                                                            "active",
                                                            "staffNumber",
                                                            "dateOfBirth",
                                                            "sex",
                                                            "maritalStatus",
                                                            "nationality",
                                                            "educationLevel",
                                                            "personalPhone",
                                                            "personalEmail",
                                                            "workEmail",
                                                            "workPhone",
                                                            "workPhoneInDirectory",
                                                            "address",
                                                            "nextOfKin",
                                                            "dependants",
                                                            "housing",
                                                            "weeklyHours",
                                                            "workPattern",
                                                            "usualPlaceOfWork",
                                                            "continuousServiceFrom",
                                                            "overtimeEligible",
                                                            "birthdayOnHome",
                                                            "occupationCode",
                                                            "wageArea",
                                                            "workPermit",
                                                            "probationEnd",
                                                            "contractEnd",
                                                            "retirementAge",
                                                            "managerId"};
// Position 17 is basicPay, counted from id at 0. Inserting a name before it means raising this
// number too.
constexpr std::array<std::size_t, 1> kEmployeeNumberColumns{17};

// Joins a line's overrides into one cell, in the order they are stored. A PAYE override of 100000
// with the reason "Agreed" and a NITA one of 5000 with "Levy" become "PAYE 1000.00: Agreed; NITA
// 50.00: Levy". No overrides give an empty cell.
std::string overrides_text(const PayrollLineInput& input) {
  std::string out;
  for (const PayrollOverride& entry : input.overrides) {
    if (!out.empty()) out += "; ";
    // The figure's enum value is used directly as an index, so a label out of step with
    // PayrollFigure would put the wrong name beside an amount and nothing would fail.
    out += std::string(kOverrideLabels[static_cast<std::size_t>(entry.figure)]) + " " +
           payroll_money_text(entry.amount) + ": " + entry.reason;
  }
  return out;
}

// A whole number of minor units as money text; anything else as it is.
core::Status money_in_place(core::Json& value) {
  // Null, text and fractional numbers pass through untouched and count as success.
  if (!value.is_number_integer()) return {};
  // An integer that safe_amount refuses ends the whole export with that error, so no partial CSV
  // is answered.
  const core::Amount amount = TAVORO_TRY(core::safe_amount(value.get<std::int64_t>()));
  value = payroll_money_text(amount);
  return {};
}

// Turns one JSON value into cell text. Null becomes an empty cell, true becomes true, and arrays
// and objects are written as compact JSON, so an empty list shows as [].
std::string cell_of(const core::Json& value) {
  if (value.is_null()) return {};
  // Strings are taken out as they are, because dump() would wrap them in quotation marks and
  // escape their contents.
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// Writes one row per line of the run, using the figures and the employee details held in the line
// itself. Nothing here asks whether the run is posted, so a run that load_payroll_run returns can
// be exported while still a draft.
core::Result<core::Json> export_payroll_body(BooksContext& books, std::string_view, Args args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(run.lines.size() + 1);
  rows.emplace_back(kRunColumns.begin(), kRunColumns.end());
  for (const PayrollLine& line : run.lines) {
    const KePayrollResult& result = line.result;
    // The cells are all strings, so the compiler cannot notice two that are swapped. They have to
    // follow kRunColumns one by one.
    rows.push_back(
        {run.period, run.period_start, run.period_end, line.employee.id, line.employee.data.name,
         payroll_money_text(result.gross), payroll_money_text(result.taxable_pay),
         payroll_money_text(result.paye), payroll_money_text(result.nssf.employee),
         payroll_money_text(result.nssf.employer), payroll_money_text(result.shif),
         payroll_money_text(result.ahl.employee), payroll_money_text(result.ahl.employer),
         payroll_money_text(result.employer.nita), payroll_money_text(result.total_deductions),
         payroll_money_text(result.net_pay), line.rates_effective_from,
         overrides_text(line.input)});
  }
  const std::string csv = TAVORO_TRY(core::write_csv_rows(rows, kRunNumberColumns));
  return core::Json(csv);
}

// Takes no arguments and applies no access rule of its own: the records and fields in the file are
// those that list_payroll_employees returns for this caller.
core::Result<core::Json> export_employees_body(BooksContext& books, std::string_view, Args) {
  const std::vector<Employee> employees = TAVORO_TRY(list_payroll_employees(books));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(employees.size() + 1);
  rows.emplace_back(kEmployeeColumns.begin(), kEmployeeColumns.end());
  for (const Employee& employee : employees) {
    // The record is a fresh JSON value, so turning amounts into text below changes the export and
    // not the employee.
    core::Json record = employee_input_to_json(employee.data);
    // The id sits beside the employee's data, not in what is converted above, so it is added here
    // for the first column.
    record["id"] = employee.id;
    // The key is tested first because operator[] would add a null member for a missing one. A
    // basicPay of 12345 becomes the text 123.45.
    if (record.contains("basicPay")) TAVORO_TRY(money_in_place(record["basicPay"]));
    if (record.contains("recurringItems") && record["recurringItems"].is_array()) {
      for (core::Json& item : record["recurringItems"]) {
        // Only rate is turned into money text. Other numbers in an item are dumped as they stand,
        // and an item without a rate is left alone.
        if (item.is_object() && item.contains("rate")) TAVORO_TRY(money_in_place(item["rate"]));
      }
    }
    std::vector<std::string> row;
    row.reserve(kEmployeeColumns.size());
    // Walking the column list, not the record, fixes the order of the cells and keeps rows aligned
    // when a key is missing. A record key with no column here is left out of the file without
    // notice.
    for (std::string_view column : kEmployeeColumns) {
      const auto found = record.find(std::string(column));
      row.push_back(found == record.end() ? std::string() : cell_of(*found));
    }
    rows.push_back(std::move(row));
  }
  const std::string csv = TAVORO_TRY(core::write_csv_rows(rows, kEmployeeNumberColumns));
  return core::Json(csv);
}

}  // namespace

// The array is static so that it outlives the call, which a table that only refers to it depends
// on. The names in it are the ones callers use to reach the two exports.
BindingTable payroll_export_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"exportPayrollCsv", export_payroll_body},
      {"exportEmployeesCsv", export_employees_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
