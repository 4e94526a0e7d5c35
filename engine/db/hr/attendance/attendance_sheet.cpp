/*
 * Builds the attendance sheet of one date and writes marks from two sources, a sheet of rows and a
 * CSV text. Both writers load the person as of the mark's date, check the branch scope, store
 * through upsert_attendance_day and add one audit entry inside the same write transaction. They
 * part ways on failure: a recorded sheet stops at its first refused row, while an import collects
 * that row's error and goes on. Reading a sheet stores nothing, so the days it suggests are worked
 * out afresh on each call.
 */
#include "db/hr/attendance/attendance_sheet.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/csv_table.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrAttendanceRecorded{"hr.attendance.recorded", FieldClass::General};
const AuditAction kAuditHrAttendanceImported{"hr.attendance.imported", FieldClass::General};

}  // namespace

// The tag parameter only selects this overload. The strings are the JSON keys of a row in the
// request, so renaming one breaks its callers, while renaming the C++ member does not.
constexpr auto record_fields(core::RecordTag<AttendanceRow>) {
  using R = AttendanceRow;
  using core::member;
  return core::list_fields(
      member<&R::employee_id, core::as_text>("employeeId"),
      member<&R::status, core::as_word<AttendanceStatus, kAttendanceStatusWords>>("status"),
      member<&R::hours_milli, core::as_int<std::uint32_t>>("hoursMilli"),
      member<&R::note, core::as_text>("note"));
}

// Rows are read through the AttendanceRow field list above, so a change there also changes what a
// sheet accepts.
constexpr auto record_fields(core::RecordTag<AttendanceSheetInput>) {
  using R = AttendanceSheetInput;
  using core::member;
  return core::list_fields(member<&R::date, core::as_date>("date"),
                           member<&R::rows, core::as_list<core::as_record<AttendanceRow>>>("rows"));
}

namespace {

constexpr std::string_view kAttendanceGrant = "attendance.record";
// Counts rows, not people: the same person repeated uses up the limit like anyone else.
constexpr std::size_t kMaxSheetRows = 5000;

// What the day is for someone nobody has marked, when it is known without
// asking: approved leave, then a holiday, then a rest day of the work pattern.
core::Result<std::optional<AttendanceStatus>> known_day(BooksContext& books,
                                                        const HrEmployee& employee,
                                                        std::string_view date, bool holiday) {
  // The date is passed as both ends, so any piece returned covers this day. Leave is looked up
  // first and ends the search, which is why approved leave on a public holiday shows as leave.
  const std::vector<LeaveDayPiece> leave =
      TAVORO_TRY(approved_leave_between(books, employee.id, date, date));
  if (!leave.empty()) return AttendanceStatus::Leave;
  if (holiday) return AttendanceStatus::Holiday;
  const bool rest = TAVORO_TRY(rest_day_for(employee, date));
  if (rest) return AttendanceStatus::Rest;
  return std::nullopt;
}

// Pairs employees[i] with input.rows[i], so the caller must supply one employee for each row in
// the same order. It runs inside the caller's transaction and opens none of its own.
core::Status write_attendance_sheet(BooksContext& books, const AttendanceSheetInput& input,
                                    const std::vector<HrEmployee>& employees) {
  for (std::size_t i = 0; i < input.rows.size(); ++i) {
    TAVORO_TRY(upsert_attendance_day(books, employees[i], input.date, input.rows[i],
                                     AttendanceSource::Sheet));
  }
  core::Json detail = core::Json::object();
  detail["date"] = input.date;
  // The number of rows sent; a person marked twice in one sheet counts twice.
  detail["rows"] = input.rows.size();
  return write_audit_log(books, kAuditHrAttendanceRecorded, detail);
}

// Positions of the cells within a record. The first three are required; an empty optional means
// the file has no such column.
struct ImportColumns {
  std::size_t person = 0;
  std::size_t date = 0;
  std::size_t status = 0;
  std::optional<std::size_t> hours{};
  std::optional<std::size_t> note{};
};

// Finds the columns by heading, in any order and under several names: a file headed "Staff No" and
// "Mark" reads as well as one with the export's own headings. Hours and note may be missing, but
// without one of the other three the whole file is refused before anything is written.
core::Result<ImportColumns> import_columns(std::span<const std::string> header) {
  static constexpr std::string_view kPerson[] = {"staff_number", "staff_no", "employee",
                                                 "employee_id"};
  static constexpr std::string_view kDate[] = {"date"};
  static constexpr std::string_view kStatus[] = {"status", "mark"};
  static constexpr std::string_view kHours[] = {"hours"};
  static constexpr std::string_view kNote[] = {"note", "notes"};
  const auto person = core::find_csv_column(header, kPerson);
  const auto date = core::find_csv_column(header, kDate);
  const auto status = core::find_csv_column(header, kStatus);
  if (!person || !date || !status) {
    return std::unexpected(
        core::invalid_input("Use the columns: staff number, date, status, hours, note"));
  }
  return ImportColumns{.person = *person,
                       .date = *date,
                       .status = *status,
                       .hours = core::find_csv_column(header, kHours),
                       .note = core::find_csv_column(header, kNote)};
}

// A column the file lacks and a record too short to reach it both read as empty text, so a line
// cut off after its status is still usable.
std::string cell_at(const std::vector<std::string>& record, std::optional<std::size_t> column) {
  if (!column || *column >= record.size()) return {};
  return std::string(core::trim_ascii_blanks(record[*column]));
}

// "Absent Authorised" becomes absent_authorised and then matches the stored word. Each blank turns
// into one underscore, so two blanks between the words do not match.
std::optional<AttendanceStatus> status_of_cell(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return core::parse_enum_word<AttendanceStatus>(kAttendanceStatusWords, text);
}

// One data row: its error, if any, is the row's; only storage failures end
// the whole import.
core::Result<std::optional<HrImportError>> import_row(BooksContext& books,
                                                      const std::vector<std::string>& record,
                                                      const ImportColumns& columns,
                                                      const BranchScope& scope,
                                                      std::uint32_t number) {
  // A refusal travels as a value inside a successful Result. Returning it as unexpected would pass
  // through TAVORO_TRY in the caller and end the import for the remaining rows.
  const auto refuse = [number](std::string_view code, std::string_view text) {
    return std::optional<HrImportError>(
        HrImportError{.row = number, .code = std::string(code), .text = std::string(text)});
  };
  const std::string person = cell_at(record, columns.person);
  const std::optional<RowMap> found = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT id FROM employees WHERE staff_number=?1 OR id=?1 LIMIT 1", {person}));
  if (!found) return refuse("unknown_employee", "No employee has this staff number");
  // A view into `found`, which therefore has to live as long as the id is used.
  const std::string_view employee_id = TAVORO_TRY(row_str(*found, "id"));
  const std::string date = cell_at(record, columns.date);
  const bool dated = core::parse_iso_date(date).has_value();
  // The day's branch decides the scope and is kept with the mark.
  const HrEmployee employee = TAVORO_TRY(dated ? load_leave_employee(books, employee_id, date)
                                               : load_leave_employee(books, employee_id));
  if (!employee_in_branch_scope(scope, employee)) {
    return refuse("out_of_scope", "This person is in another branch");
  }
  if (!dated) return refuse("bad_date", "Enter the date as YYYY-MM-DD");
  const std::optional<AttendanceStatus> status = status_of_cell(cell_at(record, columns.status));
  if (!status) {
    return refuse("bad_status",
                  "Use present, half, absent, absent_authorised, rest, holiday or leave");
  }
  // Takes the id from the loaded record, because the cell may have held a staff number.
  AttendanceRow row{.employee_id = employee.id, .status = *status};
  // An empty cell leaves the hours unset, which is different from 0; text that does not parse
  // refuses the row.
  if (const std::string hours = cell_at(record, columns.hours); !hours.empty()) {
    row.hours_milli = parse_hours_milli(hours);
    if (!row.hours_milli) return refuse("bad_hours", "Enter hours as a number, such as 8.5");
  }
  row.note = cell_at(record, columns.note);
  const core::Status written =
      upsert_attendance_day(books, employee, date, row, AttendanceSource::Import);
  // INVALID_INPUT means the mark itself was turned down, such as present on a future date, and
  // becomes this row's error with the message kept. Any other code ends the import.
  if (!written) {
    if (written.error().code != "INVALID_INPUT") return std::unexpected(written.error());
    return refuse("refused", written.error().message);
  }
  return std::nullopt;
}

core::Result<HrImportResult> import_attendance_sheet(
    BooksContext& books, std::span<const std::vector<std::string>> records,
    const ImportColumns& columns, const BranchScope& scope) {
  HrImportResult result{};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::vector<std::string>& record = records[i];
    // A record of blank cells is neither imported nor an error, yet it still uses up a row number.
    const bool blank = std::ranges::all_of(
        record, [](const std::string& cell) { return core::trim_ascii_blanks(cell).empty(); });
    if (blank) continue;
    // The header is row 1 and `records` starts after it, so index 0 is row 2. With a blank record
    // at index 1, the one at index 2 is reported as row 4, its place in the file.
    const auto number = static_cast<std::uint32_t>(i + 2);
    std::optional<HrImportError> error =
        TAVORO_TRY(import_row(books, record, columns, scope, number));
    if (error) {
      result.errors.push_back(std::move(*error));
    } else {
      ++result.imported;
    }
  }
  // Written even when no row was imported, so an attempt that failed on every row still leaves an
  // entry.
  core::Json detail = core::Json::object();
  detail["imported"] = result.imported;
  detail["errors"] = result.errors.size();
  TAVORO_TRY(write_audit_log(books, kAuditHrAttendanceImported, detail));
  return result;
}

}  // namespace

core::Result<AttendanceSheetInput> read_attendance_sheet_input(const core::Json& value) {
  return core::read_checked_record<AttendanceSheetInput>(value);
}

core::Result<std::vector<SheetDay>> attendance_sheet(BooksContext& books, std::string_view date,
                                                     const std::optional<std::string>& branch) {
  TAVORO_TRY(require_hr_permission(books, kAttendanceGrant));
  const BranchScope scope = TAVORO_TRY(hr_branch_scope(books, branch));
  // Asked once, since the answer depends on the date and not on the person, and handed to
  // known_day for each of them.
  const bool holiday = TAVORO_TRY(is_holiday(books, date));
  // Those employed on the day, in the branch and job of the day.
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, date));
  std::vector<SheetDay> sheet;
  for (const HrEmployee& employee : employees) {
    if (!employed_on(employee, date) || !employee_in_branch_scope(scope, employee)) continue;
    const std::vector<AttendanceDay> stored =
        TAVORO_TRY(attendance_days_between(books, employee.id, date, date));
    // A stored mark wins over any suggestion: someone on approved leave who was marked absent
    // shows as absent. The range is a single date, so the first entry is the one needed.
    if (!stored.empty()) {
      sheet.push_back({stored.front(), employee});
      continue;
    }
    const std::optional<AttendanceStatus> known =
        TAVORO_TRY(known_day(books, employee, date, holiday));
    if (known) sheet.push_back({suggested_attendance_day(employee, date, *known), employee});
  }
  return sheet;
}

core::Result<std::vector<SheetDay>> record_attendance(BooksContext& books,
                                                      const AttendanceSheetInput& input) {
  TAVORO_TRY(require_hr_permission(books, kAttendanceGrant));
  // Checked before the transaction opens, so a sheet of the wrong size touches no data.
  if (input.rows.empty() || input.rows.size() > kMaxSheetRows) {
    return std::unexpected(core::invalid_input("Mark between 1 and 5,000 people at once"));
  }
  // Declared outside the transaction because the read-back below still needs the loaded people.
  std::vector<HrEmployee> employees;
  employees.reserve(input.rows.size());
  // The people are read inside the write: each mark is checked against the
  // spells it is written in.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const BranchScope scope = TAVORO_TRY(hr_branch_scope(ctx, std::nullopt));
    // Everyone is loaded and checked before the first mark is written, so one person outside the
    // scope refuses the sheet with nothing stored.
    for (const AttendanceRow& row : input.rows) {
      // The day's branch decides the scope and is kept with the mark.
      HrEmployee employee = TAVORO_TRY(load_leave_employee(ctx, row.employee_id, input.date));
      if (!employee_in_branch_scope(scope, employee)) {
        return std::unexpected(core::branch_forbidden());
      }
      employees.push_back(std::move(employee));
    }
    return write_attendance_sheet(ctx, input, employees);
  }));
  std::vector<SheetDay> saved;
  // Reads back what was stored instead of echoing the input. The id depends on person and date
  // alone, so a person sent twice appears twice, both times with the last mark.
  for (const HrEmployee& employee : employees) {
    const std::optional<RowMap> row =
        TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM attendance_days WHERE id=?",
                                   {attendance_day_id(employee.id, input.date)}));
    if (!row) continue;
    AttendanceDay day = TAVORO_TRY(read_attendance_day(*row));
    saved.push_back({std::move(day), employee});
  }
  return saved;
}

core::Result<HrImportResult> import_attendance_csv(BooksContext& books, std::string_view text) {
  TAVORO_TRY(require_hr_permission(books, kAttendanceGrant));
  const core::CsvTable table = TAVORO_TRY(core::parse_csv(text));
  // Must come before table.front(), which needs at least one record.
  if (table.empty()) return std::unexpected(core::invalid_input("The file is empty"));
  const ImportColumns columns = TAVORO_TRY(import_columns(table.front()));
  const BranchScope scope = TAVORO_TRY(hr_branch_scope(books, std::nullopt));
  HrImportResult result{};
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // subspan(1) drops the header. A file with a header and nothing else is accepted and reports 0
    // imported.
    result = TAVORO_TRY(import_attendance_sheet(ctx, std::span(table).subspan(1), columns, scope));
    return {};
  }));
  return result;
}

core::Json sheet_days_to_json(std::span<const SheetDay> days) {
  core::Json out = core::Json::array();
  for (const SheetDay& entry : days)
    out.push_back(attendance_day_to_json(entry.day, entry.employee));
  return out;
}

std::optional<std::uint32_t> parse_hours_milli(std::string_view text) {
  const bool negative = text.starts_with('-');
  // The sign is taken off here and judged at the end, so "-0" reads as 0 while "-1" is refused.
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  // Without a point, find returns npos and substr then yields the whole text. A second point lands
  // in the fraction and fails the digit test.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  // Either side of the point may be empty, but not both: ".25" and "8." pass, while "", "-" and
  // "." do not.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!digits(whole) || !digits(fraction) || fraction.size() > 3) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : whole) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // 4294967 is the largest whole part whose thousandths fit in 32 bits. Testing inside the loop
    // also stops a long string of digits before `value` could overflow.
    if (value > 4'294'967) return std::nullopt;
  }
  std::uint64_t thousandths = 0;
  // Pads the fraction on the right to three digits, so "5" gives 500 and "25" gives 250.
  for (std::size_t i = 0; i < 3; ++i) {
    thousandths = thousandths * 10 +
                  (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0);
  }
  const std::uint64_t milli = value * 1000 + thousandths;
  // The whole-part test still lets 4294967.296 through, so the total is checked again; 4294967.295
  // is the highest value accepted.
  if (milli > 4'294'967'295ULL || (negative && milli > 0)) return std::nullopt;
  return static_cast<std::uint32_t>(milli);
}

}  // namespace tavoro::db
