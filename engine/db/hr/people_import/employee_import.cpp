/*
 * Lays the rows of a people CSV over employee records and saves them one after another. The
 * permission, the file and its header are checked first, and a failure there refuses the whole
 * call. Each row then picks a starting record, has its filled cells set on that record as JSON,
 * and goes through the employee conversion to the save. A failure in any of these steps travels up
 * through TAVORO_TRY to the row loop, which lists it under the row's number or, for a storage
 * error, ends the import.
 */
#include "db/hr/people_import/employee_import.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/employee_save.hpp"
#include "db/hr/people_import/people_csv.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Members whose cells are JSON (objects, arrays, booleans, numbers).
constexpr std::array<std::string_view, 15> kJsonMembers = {
    "paymentMethod", "recurringItems",       "customFields",    "dims",
    "nextOfKin",     "dependants",           "workPermit",      "workPattern",
    "resident",      "disabilityExemption",  "active",          "weeklyHours",
    "retirementAge", "workPhoneInDirectory", "overtimeEligible"};

// The one column that is not a member: the note of the row's save.
constexpr std::string_view kNoteColumn = "note";

constexpr std::string_view kFormulaStarts = "=+-@\t\r";

bool is_json_member(std::string_view name) {
  return std::ranges::find(kJsonMembers, name) != kJsonMembers.end();
}

// Undoes the apostrophe a CSV export puts before a cell that a spreadsheet
// would otherwise run as a formula.
std::string unguarded_text(const std::string& cell) {
  // The second character decides: '-5 becomes -5, while 'Kamau keeps its apostrophe. The size test
  // comes first because cell[1] is read after it.
  if (cell.size() >= 2 && cell[0] == '\'' && kFormulaStarts.find(cell[1]) != std::string::npos) {
    return cell.substr(1);
  }
  return cell;
}

core::Result<core::Json> shillings_json(const core::Json& value) {
  if (value.is_string()) return parse_shilling_amount(value.get_ref<const std::string&>());
  // A JSON number goes through its text form, so 250.5 is read by the same rules as a typed cell
  // and gives 25,050 cents.
  if (value.is_number()) return parse_shilling_amount(value.dump());
  return std::unexpected(core::invalid_input(kShillingAmountMessage));
}

// Turns one cell into the JSON the record holds: pay as cents, the listed members as parsed JSON,
// everything else as text. An unknown column passes as text here and is left to the employee
// conversion.
core::Result<core::Json> cell_value(std::string_view member, const std::string& cell) {
  if (member == "basicPay") {
    const core::Amount cents = TAVORO_TRY(parse_shilling_amount(cell));
    return core::Json(cents);
  }
  if (!is_json_member(member)) return core::Json(unguarded_text(cell));
  core::Json value = core::parse_json(cell);
  if (value.is_discarded()) {
    return std::unexpected(core::invalid_input("Check JSON, booleans and numbers"));
  }
  // Rates inside the items are typed in shillings like basicPay, so they are turned into cents in
  // place. An item that is not an object or has no rate is left as it is for the conversion to
  // judge.
  if (member == "recurringItems" && value.is_array()) {
    for (core::Json& item : value) {
      if (item.is_object() && item.contains("rate")) {
        item["rate"] = TAVORO_TRY(shillings_json(item["rate"]));
      }
    }
  }
  return value;
}

core::Status check_header(const ImportRow& header) {
  // The set drops repeated names, so a smaller size means a column stands twice, and its later
  // cell would overwrite the earlier one. Names match by exact bytes: Name does not count as name.
  const std::set<std::string_view> distinct(header.begin(), header.end());
  if (distinct.size() != header.size() || !distinct.contains("name")) {
    return std::unexpected(
        core::invalid_input("Use unique employee field headers, including name"));
  }
  return {};
}

// The record the row is laid over: the employee of its id, else the first of
// its staff number, else a new person.
core::Result<core::Json> starting_record(BooksContext& books, const ImportRow& header,
                                         const ImportRow& row) {
  if (const auto id = find_csv_value(header, row, "id")) {
    const StoredEmployee stored = TAVORO_TRY(load_employee(books, *id));
    core::Json record = employee_input_to_json(stored.data);
    // The id is set on the record beside the input's members, so the save that follows can tell
    // this stored person from a new one.
    record["id"] = stored.id;
    return record;
  }
  if (const auto staff_number = find_csv_value(header, row, "staffNumber")) {
    // Staff numbers are unique and indexed: a file of thousands is not matched by
    // reading every stored person for each of its rows.
    const SqlValue found = TAVORO_TRY(query_scalar(
        books.connection, "SELECT id FROM employees WHERE staff_number=?", {*staff_number}));
    if (const auto* id = std::get_if<std::string>(&found)) {
      const StoredEmployee stored = TAVORO_TRY(load_employee(books, *id));
      core::Json record = employee_input_to_json(stored.data);
      record["id"] = stored.id;
      return record;
    }
  }
  return employee_input_to_json(EmployeeInput{});
}

core::Result<Employee> import_row(BooksContext& books, const ImportRow& header,
                                  const ImportRow& row) {
  // This comes before the loop below, which reads row[i] for every header position and would run
  // past the end of a short row.
  if (row.size() != header.size()) {
    return std::unexpected(core::invalid_input("Column count does not match the header"));
  }
  core::Json record = TAVORO_TRY(starting_record(books, header, row));
  for (std::size_t i = 0; i < header.size(); ++i) {
    // An empty cell keeps what the starting record holds, so a file can change a stored value but
    // not blank it with an empty cell. The note goes to the save instead of the record.
    if (row[i].empty() || header[i] == kNoteColumn) continue;
    record[header[i]] = TAVORO_TRY(cell_value(header[i], row[i]));
  }
  auto input = employee_from_json(record);
  if (!input) {
    return std::unexpected(core::invalid_input("Check employee fields, amounts and dates"));
  }
  const std::string note = find_csv_value(header, row, kNoteColumn).value_or("");
  const StoredEmployee saved = TAVORO_TRY(save_employee(books, std::move(*input), note));
  return Employee{.id = saved.id, .data = saved.data, .warnings = {}};
}

// Tells a failure of the store itself from a refusal of one row. After the former the remaining
// rows are not tried.
bool ends_the_import(const core::EngineError& error) {
  return error.code == "STORAGE_ERROR" || error.code == "INVALID_DATABASE";
}

}  // namespace

core::Result<EmployeeImportResult> import_employees_csv(BooksContext& books,
                                                        std::string_view text) {
  // The permission is checked before the text is read, so a caller without it gets that refusal
  // even for a malformed file.
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  const std::vector<ImportLine> rows = TAVORO_TRY(read_import_csv(text));
  if (rows.empty()) return std::unexpected(core::invalid_input("CSV needs a header row"));
  // This refers into rows, which must stay unchanged while the loop runs.
  const ImportRow& header = rows.front().cells;
  TAVORO_TRY(check_header(header));
  EmployeeImportResult result;
  // Each row is saved by its own write: a refused row is listed and leaves the
  // others, saved before or after it, as they are.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    core::Result<Employee> saved = import_row(books, header, rows[i].cells);
    if (saved) {
      result.employees.push_back(std::move(*saved));
      continue;
    }
    if (ends_the_import(saved.error())) return std::unexpected(core::storage_error());
    result.errors.push_back(
        {.row = rows[i].row, .code = saved.error().code, .message = saved.error().message});
  }
  return result;
}

core::Json serialize_employee_import_result(const EmployeeImportResult& result) {
  // Both lists start as arrays, so an import of a header alone gives two empty arrays and not
  // null.
  core::Json employees = core::Json::array();
  for (const Employee& employee : result.employees) employees.push_back(employee_to_json(employee));
  core::Json errors = core::Json::array();
  for (const EmployeeImportError& error : result.errors) {
    core::Json item = core::Json::object();
    item["row"] = error.row;
    item["code"] = error.code;
    item["message"] = error.message;
    errors.push_back(std::move(item));
  }
  core::Json out = core::Json::object();
  out["employees"] = std::move(employees);
  out["errors"] = std::move(errors);
  return out;
}

}  // namespace tavoro::db
