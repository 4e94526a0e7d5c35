/*
 * Turns the JSON arguments of the attendance calls into typed inputs, runs the domain function
 * behind each and turns its answer back into JSON. The table at the end pairs a method name with a
 * body, and the bodies share one signature so that they fit it. A failed parse or domain call
 * leaves the body at once through TAVORO_TRY and becomes the answer, so nothing after it runs. The
 * bodies keep no state between calls; what they share is the books context they are handed.
 */
#include "db/hr/attendance/attendance_bindings.hpp"
#include "db/base/read_snapshot.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/attendance/attendance_reports.hpp"
#include "db/hr/attendance/attendance_sheet.hpp"
#include "db/hr/attendance/my_attendance.hpp"
#include "db/hr/casuals/casual_workers.hpp"
#include "db/hr/clock/clock_events.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/views/employee_profile.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {

// The tag carries ClockInput, so argument-dependent lookup from core also searches this namespace
// for the overload. The unnamed namespace below would hide it from that lookup, which is why both
// field lists stand outside it.
constexpr auto record_fields(core::RecordTag<ClockInput>) {
  using R = ClockInput;
  return core::list_fields(core::member<&R::device_id, core::as_text>("deviceId"));
}

// The page of the attendance export a caller asks for.
struct AttendanceCsvPageInput {
  std::uint64_t from_row = 0;
};

constexpr auto record_fields(core::RecordTag<AttendanceCsvPageInput>) {
  using R = AttendanceCsvPageInput;
  return core::fields(core::member<&R::from_row, core::as_int<std::uint64_t>>("fromRow"));
}

namespace {

core::Result<core::Json> attendance_sheet_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  // Every person of the book is read: one read of the book for all of them.
  const ReadSnapshot snapshot(books.connection);
  const std::string date = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  // The parsed day is dropped and the call stays for its failure alone: text that is no date ends
  // here, before the sheet is worked out, while the sheet itself takes the date as text.
  TAVORO_TRY(core::parse_iso_date(date));
  const std::optional<std::string> branch =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  const std::vector<SheetDay> sheet = TAVORO_TRY(attendance_sheet(books, date, branch));
  return sheet_days_to_json(sheet);
}

// Answers with the saved days in the same JSON form as attendanceSheet, so a caller can read both
// answers the same way.
core::Result<core::Json> record_attendance_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const AttendanceSheetInput input = TAVORO_TRY(read_attendance_sheet_input(argument_at(args, 0)));
  const std::vector<SheetDay> saved = TAVORO_TRY(record_attendance(books, input));
  return sheet_days_to_json(saved);
}

core::Result<core::Json> import_attendance_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const HrCsvInput input = TAVORO_TRY(read_hr_csv_input(argument_at(args, 0)));
  const HrImportResult result = TAVORO_TRY(import_attendance_csv(books, input.text));
  return hr_import_result_json(result);
}

core::Result<core::Json> attendance_csv_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const core::Json& paging = argument_at(args, 1);
  // Every mark of the period is read: one read of the book for the whole export.
  const ReadSnapshot snapshot(books.connection);
  // The second argument decides the form of the answer as well as its extent. Null gives a bare
  // string holding the text; a record gives an object with text and nextRow. A fromRow of 0 is
  // still a page request and reaches attendance_csv as a value, unlike the nullopt passed here, so
  // the two must not be merged.
  if (paging.is_null()) {
    const AttendanceCsvPage whole = TAVORO_TRY(attendance_csv(books, query, std::nullopt));
    return core::Json(whole.text);
  }
  const auto page_input = TAVORO_TRY(core::read_checked_record<AttendanceCsvPageInput>(paging));
  const AttendanceCsvPage page = TAVORO_TRY(attendance_csv(books, query, page_input.from_row));
  core::Json out = core::Json::object();
  out["text"] = page.text;
  // Null when attendance_csv names no next row.
  out["nextRow"] = core::optional_json(page.next_row);
  return out;
}

core::Result<core::Json> attendance_summary_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  // Every person of the book is read: one read of the book for all of them.
  const ReadSnapshot snapshot(books.connection);
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const auto answer = TAVORO_TRY(attendance_summary(books, query));
  return attendance_summaries_to_json(answer);
}

core::Result<core::Json> casual_register_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const auto answer = TAVORO_TRY(casual_register(books, query));
  return casual_register_to_json(answer);
}

// The record is read before the right is checked, so a malformed one is refused as such even to
// someone without hr.edit. The check must stay ahead of convert_casual, which does the change. The
// profile is read last, so that the answer shows the employee after the conversion.
core::Result<core::Json> convert_casual_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const ConvertCasualInput input = TAVORO_TRY(read_convert_casual_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  TAVORO_TRY(convert_casual(books, input));
  const auto answer = TAVORO_TRY(employee_view(books, input.employee_id));
  return employee_profile_to_json(answer);
}

// Both clock methods end here. The direction comes from the method called and never from the JSON,
// whose only listed field is deviceId. The extra parameter keeps this function out of the binding
// table, hence the two thin wrappers below.
core::Result<core::Json> clock_body(BooksContext& books, std::span<const core::Json> args,
                                    ClockKind kind) {
  const ClockInput input = TAVORO_TRY(core::read_checked_record<ClockInput>(argument_at(args, 0)));
  const auto answer = TAVORO_TRY(clock_in_out(books, input, kind));
  return clock_event_to_json(answer);
}

core::Result<core::Json> clock_in_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  return clock_body(books, args, ClockKind::In);
}

core::Result<core::Json> clock_out_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  return clock_body(books, args, ClockKind::Out);
}

core::Result<core::Json> my_clock_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  // Nulls are let through, so a call with no arguments and one with a single null are treated
  // alike; one other value anywhere in the list refuses the call before the employee is looked up.
  if (std::ranges::any_of(args, [](const core::Json& arg) { return !arg.is_null(); })) {
    return std::unexpected(core::invalid_input("myClock takes no arguments"));
  }
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  const std::optional<ClockEvent> last = TAVORO_TRY(last_clock_event(books, employee.id));
  // An employee with no clock event yet gets null, which is an answer and not an error.
  return last ? clock_event_to_json(*last) : core::Json(nullptr);
}

// The employee comes from the books context and not from an argument, so the caller chooses the
// period but cannot name another person. The same employee selects the days and fills the summary
// inside each of them; a period without days gives an empty array.
core::Result<core::Json> my_attendance_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const MyPeriodQuery period = TAVORO_TRY(read_optional_period(argument_at(args, 0)));
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  core::Json out = core::Json::array();
  const std::vector<AttendanceDay> days = TAVORO_TRY(my_attendance(books, employee, period));
  for (const AttendanceDay& day : days) {
    out.push_back(attendance_day_to_json(day, employee));
  }
  return out;
}

}  // namespace

BindingTable hr_attendance_bindings() {
  // Static storage keeps the array in place after the return, so a table that only refers to it
  // stays valid. The names stand in alphabetical order; put a new one in its place.
  static constexpr MethodBinding kBindings[] = {
      {"attendanceCsv", attendance_csv_body},
      {"attendanceSheet", attendance_sheet_body},
      {"attendanceSummary", attendance_summary_body},
      {"casualRegister", casual_register_body},
      {"clockIn", clock_in_body},
      {"clockOut", clock_out_body},
      {"convertCasual", convert_casual_body},
      {"importAttendanceCsv", import_attendance_body},
      {"myAttendance", my_attendance_body},
      {"myClock", my_clock_body},
      {"recordAttendance", record_attendance_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
