/*
 * Checks and writes the marks of the attendance register, reads them back, and works out the dates
 * and rest days around them. A write passes check_mark first and then goes out as one SQL
 * statement keyed by attendance_day_id, so marking a day again updates its row. Reads turn rows
 * back into AttendanceDay through read_attendance_day, and attendance_day_to_json gives stored and
 * suggested days the same form.
 */
#include "db/hr/attendance/attendance_days.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/text_rules.hpp"
#include "db/books/company/books_today.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

// Thousandths of an hour: eight and a half hours are 8,500. Exactly 24,000 passes and 24,001 is
// refused.
constexpr std::uint32_t kAttendanceDayCapMilli = 24'000;
constexpr std::size_t kAttendanceNoteBytes = 500;

// The first rule broken gives the message: hours, then the note, then the employment, then the
// future date. Hours left out pass the first rule.
core::Status check_mark(BooksContext& books, const HrEmployee& employee, std::string_view date,
                        const AttendanceRow& row) {
  if (row.hours_milli && *row.hours_milli > kAttendanceDayCapMilli) {
    return std::unexpected(core::invalid_input("Enter at most 24 hours a day"));
  }
  TAVORO_TRY(check_text_limit(row.note, kAttendanceNoteBytes));
  TAVORO_TRY(check_employee_write_date(
      employee, date, employee.input.name + " is not employed on " + std::string(date)));
  // A worked share above zero means present or half, so the other statuses, such as leave or a
  // holiday, can be marked ahead of time. Today itself is accepted.
  if (worked_milli(row.status) > 0) {
    const std::string today = TAVORO_TRY(books_today(books));
    if (!core::text_le(date, today)) {
      return std::unexpected(
          core::invalid_input("You can't mark someone present on a future date"));
    }
  }
  return {};
}

}  // namespace

core::Result<bool> rest_day_for(const HrEmployee& employee, std::string_view date) {
  // Work patterns number the days Monday 1 to Sunday 7.
  const int sunday_first = TAVORO_TRY(core::weekday_number(date));
  // Only Sunday needs moving, from 0 to 7. With rest days 6 and 7, a Sunday comes as 0, becomes 7
  // and is found; a Monday stays 1 and is not. An employee with no rest days gets false for any
  // valid date.
  const auto weekday = static_cast<std::uint8_t>(sunday_first == 0 ? 7 : sunday_first);
  return std::ranges::find(employee.rest_days, weekday) != employee.rest_days.end();
}

// With today 2024-02-10 and neither date given, the period is 2024-02-01 to 2024-02-29. The
// missing end follows the month of the start, not of today, so a start of 2023-11-20 alone ends on
// 2023-11-30.
core::Result<std::pair<std::string, std::string>> attendance_period(
    BooksContext& books, const std::optional<std::string>& start,
    const std::optional<std::string>& end, std::int64_t max_span) {
  std::string first;
  if (start) {
    first = *start;
  } else {
    const std::string today_text = TAVORO_TRY(books_today(books));
    const core::CalendarDay today = core::split_iso_date(today_text);
    first = TAVORO_TRY(core::clamped_date(today.year, today.month, 1));
  }
  std::string last;
  if (end) {
    last = *end;
  } else {
    const core::CalendarDay month = core::split_iso_date(first);
    // Day 31 is clamped to the month's length, which spares a table of month ends.
    last = TAVORO_TRY(core::clamped_date(month.year, month.month, 31));
  }
  const std::int64_t span = TAVORO_TRY(core::days_between(first, last));
  // The span counts the days between the two dates, so a single day is 0 and passes. A limit of
  // 365 lets through a period of 366 days, counting both ends.
  if (span < 0 || span > max_span) {
    return std::unexpected(core::invalid_input("Choose up to a year, ending after the start"));
  }
  return std::pair{first, last};
}

// The enumerator's position is the index into the word list, here and for the source below. A new
// value must be added at the same place in both the enum and its list, or stored words would
// change meaning.
std::string_view attendance_status_word(AttendanceStatus status) {
  return kAttendanceStatusWords[static_cast<std::size_t>(status)];
}

std::string_view attendance_source_word(AttendanceSource source) {
  return kAttendanceSourceWords[static_cast<std::size_t>(source)];
}

std::uint32_t worked_milli(AttendanceStatus status) {
  if (status == AttendanceStatus::Present) return 1000;
  return status == AttendanceStatus::Half ? 500 : 0;
}

// For emp-1 on 2024-03-01 the digested key is "attendance|emp-1|2024-03-01". Changing its form
// would give days already stored a new id, so a later mark would no longer meet the old row.
std::string attendance_day_id(std::string_view employee_id, std::string_view date) {
  std::string key = "attendance|";
  key.append(employee_id).append("|").append(date);
  return core::stable_id(key);
}

core::Status upsert_attendance_day(BooksContext& books, const HrEmployee& employee,
                                   std::string_view date, const AttendanceRow& row,
                                   AttendanceSource source) {
  TAVORO_TRY(check_mark(books, employee, date, row));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Hours left out are stored as NULL, not 0, and a later mark without hours clears those of an
  // earlier one.
  const SqlValue hours =
      row.hours_milli ? SqlValue{static_cast<std::int64_t>(*row.hours_milli)} : SqlValue{};
  // The values follow the column list by position, so the two must change together. The employee
  // and the date need no update on conflict, since the id is made from them. The dimensions are
  // left out of the update too: a correction made after the employee changes branch leaves the day
  // with the branch first recorded.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO attendance_days(id,employee_id,date,status,hours_milli,source,note,recorded_by,"
      "updated_at,branch_id,department_id,project_id) VALUES(?,?,?,?,?,?,?,?,?,?,?,?) ON "
      "CONFLICT(id) DO UPDATE SET status=excluded.status,hours_milli=excluded.hours_milli,"
      "source=excluded.source,note=excluded.note,recorded_by=excluded.recorded_by,"
      "updated_at=excluded.updated_at",
      {attendance_day_id(employee.id, date), employee.id, std::string(date),
       std::string(attendance_status_word(row.status)), hours,
       std::string(attendance_source_word(source)), row.note, current_actor(books).id, now,
       sql_optional_text(employee.dims.branch), sql_optional_text(employee.dims.department),
       sql_optional_text(employee.dims.project)}));
  return {};
}

core::Result<AttendanceDay> read_attendance_day(const RowMap& row) {
  AttendanceDay day{};
  day.id = TAVORO_TRY(row_str(row, "id"));
  day.employee_id = TAVORO_TRY(row_str(row, "employee_id"));
  day.date = TAVORO_TRY(row_date(row, "date"));
  day.status = TAVORO_TRY(row_word<AttendanceStatus>(row, "status", kAttendanceStatusWords));
  day.source = TAVORO_TRY(row_word<AttendanceSource>(row, "source", kAttendanceSourceWords));
  const auto hours = row.find("hours_milli");
  // A missing column and a NULL both leave the hours empty.
  if (hours != row.end() && !std::holds_alternative<std::monostate>(hours->second)) {
    const std::int64_t value = TAVORO_TRY(row_int(row, "hours_milli"));
    // Tested before the narrowing below, which would otherwise turn 4,294,967,296 into 0. The
    // 24-hour cap is a rule of writing and is not applied here.
    if (value < 0 || value > 4'294'967'295LL) return std::unexpected(core::storage_error());
    day.hours_milli = static_cast<std::uint32_t>(value);
  }
  day.note = TAVORO_TRY(row_str(row, "note"));
  day.recorded_by = TAVORO_TRY(row_str(row, "recorded_by"));
  day.updated_at = TAVORO_TRY(row_str(row, "updated_at"));
  day.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  day.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  day.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  return day;
}

// The bounds are compared as text, which matches calendar order because ISO dates put the year
// first at fixed width. One unreadable row fails the whole list; no rows give an empty one.
core::Result<std::vector<AttendanceDay>> attendance_days_between(BooksContext& books,
                                                                 std::string_view employee_id,
                                                                 std::string_view from,
                                                                 std::string_view to) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM attendance_days WHERE employee_id=? AND date>=? AND date<=? ORDER BY date",
      {std::string(employee_id), std::string(from), std::string(to)}));
  std::vector<AttendanceDay> days;
  days.reserve(rows.size());
  for (const RowMap& row : rows) {
    AttendanceDay day = TAVORO_TRY(read_attendance_day(row));
    days.push_back(std::move(day));
  }
  return days;
}

// Carries the id a stored mark of that day would have. The fields not set here keep their
// defaults, and the empty recorded_by is what makes suggested() true.
AttendanceDay suggested_attendance_day(const HrEmployee& employee, std::string_view date,
                                       AttendanceStatus status) {
  return AttendanceDay{.id = attendance_day_id(employee.id, date),
                       .employee_id = employee.id,
                       .date = std::string(date),
                       .status = status,
                       .dims = employee.dims};
}

// Takes the work email and phone out of the directory summary, so days sent as JSON do not carry
// them.
DirectoryEmployee attendance_person(const HrEmployee& employee, std::string_view date) {
  DirectoryEmployee person = hr_directory_person(employee, date);
  person.work_email = std::nullopt;
  person.work_phone = std::nullopt;
  return person;
}

// The caller must pass the employee the day belongs to; the two ids are not compared here. Null
// hours mean none were entered, which differs from an entered 0.
core::Json attendance_day_to_json(const AttendanceDay& day, const HrEmployee& employee) {
  core::Json out = core::Json::object();
  out["id"] = day.id;
  out["employee"] = directory_employee_to_json(attendance_person(employee, day.date));
  out["date"] = day.date;
  out["status"] = attendance_status_word(day.status);
  out["hoursMilli"] = day.hours_milli ? core::Json(*day.hours_milli) : core::Json(nullptr);
  out["source"] = attendance_source_word(day.source);
  out["note"] = day.note;
  out["recordedBy"] = day.recorded_by;
  out["updatedAt"] = day.updated_at;
  out["dims"] = core::serialize_dims(day.dims);
  return out;
}

}  // namespace tavoro::db
