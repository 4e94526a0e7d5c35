// What is read from the attendance days over a period: the CSV of the marked
// days and each person's summary with the rest-day and weekly-hours warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// A page of the export stays well under the 4 MiB reply limit, the JSON string's
// escapes included.
inline constexpr std::size_t kAttendanceCsvPageBytes = 2'097'152;

struct AttendanceCsvPage {
  std::string text{};
  std::optional<std::uint64_t> next_row{};  // the row the next page starts at; none at the end
};

// attendance.record; the stored days of the period (the current month when
// none is given, at most 366 days), one line per day in date then name order.
// Without `from_row` the whole text, refused once it passes 4,194,304 bytes; with
// it, the rows from that one (0: the header first) until the next would pass
// kAttendanceCsvPageBytes, so no period and no number of people is too large.
core::Result<AttendanceCsvPage> attendance_csv(BooksContext& books, const HrQuery& query,
                                               std::optional<std::uint64_t> from_row);

struct AttendanceSummary {
  HrEmployee employee{};
  std::uint32_t days_worked_milli = 0;
  std::uint32_t absence_days_milli = 0;
  std::uint32_t hours_milli = 0;
  std::vector<HrWarning> warnings{};
};

// hr.view; one summary per person with marks in the period (at most 400 days).
core::Result<std::vector<AttendanceSummary>> attendance_summary(BooksContext& books,
                                                                const HrQuery& query);

core::Json attendance_summaries_to_json(const std::vector<AttendanceSummary>& summaries);

}  // namespace tavoro::db
