// The day sheet a supervisor marks, its save, and the import of a sheet kept
// elsewhere as CSV.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/leave_ledger/opening_import.hpp"

namespace tavoro::db {

struct AttendanceSheetInput {
  std::string date{};
  std::vector<AttendanceRow> rows{};

  bool operator==(const AttendanceSheetInput&) const = default;
};

core::Result<AttendanceSheetInput> read_attendance_sheet_input(const core::Json& value);

// One stored or suggested day of the sheet, with its employee.
struct SheetDay {
  AttendanceDay day{};
  HrEmployee employee{};
};

// attendance.record; the people employed on the date inside the caller's
// scope, by name: each stored day, else a suggested leave, holiday or rest
// day; people with none of these are not listed.
core::Result<std::vector<SheetDay>> attendance_sheet(BooksContext& books, std::string_view date,
                                                     const std::optional<std::string>& branch);

// The recordAttendance body: 1 to 5,000 rows of people inside the scope, saved
// in one write; the saved days in row order.
core::Result<std::vector<SheetDay>> record_attendance(BooksContext& books,
                                                      const AttendanceSheetInput& input);

// The importAttendanceCsv body: a row that does not read or is refused becomes
// a row error and the other rows are still written.
core::Result<HrImportResult> import_attendance_csv(BooksContext& books, std::string_view text);

core::Json sheet_days_to_json(std::span<const SheetDay> days);

// The hours text of a sheet: digits with at most three decimals ("8", "8.5",
// ".25", "8."), in thousandths; nothing when it does not read.
std::optional<std::uint32_t> parse_hours_milli(std::string_view text);

}  // namespace tavoro::db
