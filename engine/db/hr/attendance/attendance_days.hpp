// The attendance register: at most one mark per employee and day, written by
// the day sheet, a CSV import or the time clock through one validated upsert.
// Row ids are worked out from the employee and the date, so that two devices
// marking the same day write the same row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

enum class AttendanceStatus : std::uint8_t {
  Present,
  Half,
  Absent,
  AbsentAuthorised,
  Rest,
  Holiday,
  Leave
};
inline constexpr std::array<std::string_view, 7> kAttendanceStatusWords{
    "present", "half", "absent", "absent_authorised", "rest", "holiday", "leave"};

enum class AttendanceSource : std::uint8_t { Sheet, Import, Phone, Kiosk };
inline constexpr std::array<std::string_view, 4> kAttendanceSourceWords{"sheet", "import", "phone",
                                                                        "kiosk"};

std::string_view attendance_status_word(AttendanceStatus status);
std::string_view attendance_source_word(AttendanceSource source);

// Worked share of a day in thousandths: present 1,000, half 500, else 0.
std::uint32_t worked_milli(AttendanceStatus status);

// Whether the date's weekday is a rest day of the employee's work pattern.
core::Result<bool> rest_day_for(const HrEmployee& employee, std::string_view date);

// The asked dates, else the first to the last day of the month (today's month
// without a start); an end before the start or more than `max_span` days after
// it is "Choose up to a year, ending after the start".
core::Result<std::pair<std::string, std::string>> attendance_period(
    BooksContext& books, const std::optional<std::string>& start,
    const std::optional<std::string>& end, std::int64_t max_span);

// One mark as a sheet sends it.
struct AttendanceRow {
  std::string employee_id{};
  AttendanceStatus status = AttendanceStatus::Present;
  std::optional<std::uint32_t> hours_milli{};
  std::string note{};

  bool operator==(const AttendanceRow&) const = default;
};

// A stored day, or a suggested one (empty recorded_by and updated_at).
struct AttendanceDay {
  std::string id{};
  std::string employee_id{};
  std::string date{};
  AttendanceStatus status = AttendanceStatus::Present;
  std::optional<std::uint32_t> hours_milli{};
  AttendanceSource source = AttendanceSource::Sheet;
  std::string note{};
  std::string recorded_by{};
  std::string updated_at{};
  core::Dims dims{};  // the stored row's, or the employee's for a suggested day

  bool suggested() const { return recorded_by.empty(); }
  bool operator==(const AttendanceDay&) const = default;
};

// The 32 hexadecimal digits of the digest of "attendance|<employee>|<date>".
std::string attendance_day_id(std::string_view employee_id, std::string_view date);

// The validated write of one mark, inside the caller's write transaction:
// at most 24 hours, a note of at most 500 bytes, a day of the employment, and
// present or half not after the books' today. A later mark of the same day
// replaces everything but the id and the dimensions of the first.
core::Status upsert_attendance_day(BooksContext& books, const HrEmployee& employee,
                                   std::string_view date, const AttendanceRow& row,
                                   AttendanceSource source);

// A status or source word outside its list, or hours beyond 32 bits, is a
// storage error.
core::Result<AttendanceDay> read_attendance_day(const RowMap& row);

// The employee's stored days from one date to another, both included, by date.
core::Result<std::vector<AttendanceDay>> attendance_days_between(BooksContext& books,
                                                                 std::string_view employee_id,
                                                                 std::string_view from,
                                                                 std::string_view to);

// An unsaved day the sheet shows for leave, holidays and rest days.
AttendanceDay suggested_attendance_day(const HrEmployee& employee, std::string_view date,
                                       AttendanceStatus status);

// The short directory summary of the employee the day belongs to, active
// when employed on that day.
DirectoryEmployee attendance_person(const HrEmployee& employee, std::string_view date);

// {id, employee, date, status, hoursMilli, source, note, recordedBy, updatedAt,
// dims}.
core::Json attendance_day_to_json(const AttendanceDay& day, const HrEmployee& employee);

}  // namespace tavoro::db
