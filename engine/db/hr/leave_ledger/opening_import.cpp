/*
 * Imports opening leave balances from CSV text, one balance to a data row. The entry point checks
 * the permission, parses the text, finds the columns from the header and then runs the whole
 * import inside one write transaction. Each row that is not blank has its employee, type, days and
 * date resolved in turn before the balance is handed to set_opening_leave. A refused row becomes
 * an error in the result and the next row goes on, while a failure passed up by TAVORO_TRY ends
 * the import.
 */
#include "db/hr/leave_ledger/opening_import.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrLeaveOpeningImported{"hr.leave.opening_imported", FieldClass::Health};

}  // namespace

// Ties the JSON keys of the argument to the fields that read_hr_csv_input fills. A new input field
// needs its key here as well.
constexpr auto record_fields(core::RecordTag<HrCsvInput>) {
  using R = HrCsvInput;
  using core::member;
  return core::list_fields(member<&R::text, core::as_text>("text"),
                           member<&R::as_at, core::as_date>("asAt"),
                           member<&R::override_note, core::as_text>("overrideNote"));
}

namespace {

constexpr std::string_view kImportNote = "Opening balance (import)";
// Other header names accepted for the same column. The first three lists are required in the
// header; the as-at list is not, since a default date can stand in.
constexpr std::array<std::string_view, 4> kEmployeeColumns = {"staff_number", "staff_no",
                                                              "employee", "employee_id"};
constexpr std::array<std::string_view, 2> kTypeColumns = {"type", "leave_type"};
constexpr std::array<std::string_view, 2> kDaysColumns = {"days", "balance"};
constexpr std::array<std::string_view, 3> kAsAtColumns = {"as_at", "date", "as_at_date"};

// A row may have fewer cells than the header, and a cell past its end reads as empty. The view
// points into the row, so it must not outlive it.
std::string_view cell_at(const std::vector<std::string>& row, std::size_t column) {
  return column < row.size() ? core::trim_ascii_blanks(row[column]) : std::string_view{};
}

// A row with no cells at all counts as blank too.
bool all_blank(const std::vector<std::string>& row) {
  return std::ranges::all_of(
      row, [](const std::string& cell) { return core::trim_ascii_blanks(cell).empty(); });
}

// The cell may hold a staff number or an employee id. If it is the staff number of one employee
// and the id of another, the staff number wins: IS gives 1 or 0 even for a NULL staff number, and
// DESC puts the 1 first.
core::Result<std::optional<std::string>> employee_by_staff_number(BooksContext& books,
                                                                  std::string_view cell) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection,
                                 "SELECT id FROM employees WHERE staff_number=?1 OR id=?1 "
                                 "ORDER BY staff_number IS ?1 DESC,id LIMIT 1",
                                 {SqlValue(std::string(cell))}));
  if (!row) return std::optional<std::string>{};
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  return std::optional<std::string>(std::string(id));
}

// Live types come first in the list, so the first match prefers one.
const LeaveTypeInput* type_named(const std::vector<LeaveTypeInput>& types, std::string_view cell) {
  const std::string lower = ascii_lower(cell);
  const auto found = std::ranges::find_if(types, [&](const LeaveTypeInput& type) {
    // Id and pack key must match exactly, while the name matches whatever the case of its ASCII
    // letters.
    return type.id == cell || type.pack_key == cell || ascii_lower(type.name) == lower;
  });
  // The pointer is into the caller's list, which must stay unchanged while it is used.
  return found != types.end() ? &*found : nullptr;
}

// No error means the row was imported. Refusals travel here and not as a failed Result, because a
// failed Result would stop the rows that follow.
struct RowOutcome {
  std::optional<HrImportError> error{};
};

// Checks run in column order and stop at the first refusal, so a row gives at most one error.
core::Result<RowOutcome> import_row(BooksContext& books, const std::vector<std::string>& row,
                                    std::uint32_t number, const OpeningColumns& columns,
                                    const std::vector<LeaveTypeInput>& types,
                                    const std::string& default_as_at, const LeaveSettings& settings,
                                    const std::string& note) {
  const auto refuse = [&](std::string_view code, std::string text) {
    return RowOutcome{
        HrImportError{.row = number, .code = std::string(code), .text = std::move(text)}};
  };
  const std::optional<std::string> employee =
      TAVORO_TRY(employee_by_staff_number(books, cell_at(row, columns.employee)));
  if (!employee) return refuse("unknown_employee", "No employee has this staff number");
  const LeaveTypeInput* type = type_named(types, cell_at(row, columns.type));
  if (type == nullptr || !type->id) return refuse("unknown_type", "No leave type has this name");
  const std::optional<std::int64_t> days = parse_days_milli(cell_at(row, columns.days));
  if (!days) return refuse("bad_days", "Enter days as a number, such as 12.5");
  // The date given for the whole import holds unless the row has its own.
  std::string as_at = default_as_at;
  const std::string_view as_at_cell = columns.as_at ? cell_at(row, *columns.as_at) : "";
  if (!as_at_cell.empty()) {
    const auto date = core::parse_iso_date(as_at_cell);
    // The parsed date must equal the cell's text, so a spelling the parser might accept but write
    // differently is refused.
    if (!date || *date != as_at_cell) {
      return refuse("bad_date", "Enter the as-at date as YYYY-MM-DD");
    }
    as_at = *date;
  }
  if (const core::Status room = check_hr_date_room(as_at); !room) {
    return refuse("refused", room.error().message);
  }
  // The leave year follows from the row's own date, so rows of one import may fall in different
  // years. A failure here ends the import instead of refusing the row.
  const LeaveYear year = TAVORO_TRY(leave_year_of(settings, as_at));
  const auto opened = set_opening_leave(books, LeaveAdjustmentInput{.employee_id = *employee,
                                                                    .type_id = *type->id,
                                                                    .days_milli = *days,
                                                                    .effective_date = as_at,
                                                                    .leave_year = year.label,
                                                                    .note = note});
  // Whatever reason set_opening_leave gives is reported against this row.
  if (!opened) return refuse("refused", opened.error().message);
  return RowOutcome{};
}

core::Result<std::size_t> required_column(const std::vector<std::string>& header,
                                          std::span<const std::string_view> names) {
  const std::optional<std::size_t> found = core::find_csv_column(header, names);
  if (!found) {
    return std::unexpected(core::invalid_input("Use the columns: staff number, type, days, as at"));
  }
  return *found;
}

}  // namespace

core::Result<HrCsvInput> read_hr_csv_input(const core::Json& argument) {
  return core::read_checked_record<HrCsvInput>(argument);
}

core::Json hr_import_result_json(const HrImportResult& result) {
  core::Json errors = core::Json::array();
  for (const HrImportError& error : result.errors) {
    errors.push_back(core::Json{{"row", error.row}, {"code", error.code}, {"text", error.text}});
  }
  return core::Json{{"imported", result.imported}, {"errors", std::move(errors)}};
}

// Expects the rows without their header. Types are loaded once and shared by all rows.
core::Result<HrImportResult> import_leave_openings(
    BooksContext& books, const core::CsvTable& rows, const OpeningColumns& columns,
    const std::string& default_as_at, const LeaveSettings& settings,
    const std::optional<std::string>& override_note) {
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  const std::string note =
      override_note ? std::string(kImportNote) + ": " + *override_note : std::string(kImportNote);
  HrImportResult result;
  // Starts at 1 for the header, so the first data row is number 2. Blank rows are counted before
  // they are skipped: with row 3 blank, an error in the next row is reported as row 4.
  std::uint32_t number = 1;
  for (const std::vector<std::string>& row : rows) {
    ++number;
    if (all_blank(row)) continue;
    RowOutcome outcome =
        TAVORO_TRY(import_row(books, row, number, columns, types, default_as_at, settings, note));
    if (outcome.error) {
      result.errors.push_back(std::move(*outcome.error));
    } else {
      ++result.imported;
    }
  }
  // The log entry holds counts only, and is written even when no row was imported.
  TAVORO_TRY(
      write_audit_log(books, kAuditHrLeaveOpeningImported,
                      core::Json{{"imported", result.imported}, {"errors", result.errors.size()}}));
  return result;
}

// The permission is checked before the text is parsed. A file with just a header passes and
// imports 0 rows.
core::Result<HrImportResult> import_opening_leave_csv(BooksContext& books,
                                                      const HrCsvInput& input) {
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  core::CsvTable table = TAVORO_TRY(core::parse_csv(input.text));
  if (table.empty()) return std::unexpected(core::invalid_input("The file is empty"));
  const std::vector<std::string>& header = table.front();
  OpeningColumns columns;
  columns.employee = TAVORO_TRY(required_column(header, kEmployeeColumns));
  columns.type = TAVORO_TRY(required_column(header, kTypeColumns));
  columns.days = TAVORO_TRY(required_column(header, kDaysColumns));
  columns.as_at = core::find_csv_column(header, kAsAtColumns);
  std::string as_at = input.as_at.value_or("");
  if (!input.as_at) as_at = TAVORO_TRY(books_today(books));
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  // The header is a reference to the first row of the table, so the columns must be found before
  // this erase; afterwards they serve as plain indexes.
  table.erase(table.begin());
  HrImportResult result;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The result is kept outside the lambda because the transaction body returns only a status.
    result = TAVORO_TRY(
        import_leave_openings(inner, table, columns, as_at, settings, input.override_note));
    return {};
  }));
  return result;
}

}  // namespace tavoro::db
