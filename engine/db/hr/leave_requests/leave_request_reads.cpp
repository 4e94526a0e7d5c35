// Reads of stored requests that the calendar, payroll and self-service share.
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {
namespace {

// Limits the difference between first and last day, not the number of days shown: 400 passes and
// 401 is refused. A leap year fits whole.
constexpr std::int64_t kMaxCalendarDays = 400;

core::Result<std::vector<StoredLeaveRequest>> requests_of(BooksContext& books, std::string_view sql,
                                                          SqlParams params) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, std::move(params)));
  return read_leave_request_rows(rows);
}

// The request's counted day pieces between the dates, recounted to where it
// now ends.
core::Status add_day_pieces(BooksContext& books, const StoredLeaveRequest& request,
                            std::string_view from, std::string_view to,
                            std::vector<LeaveDayPiece>& out) {
  const std::string& last = request.last_day();
  const bool half_last = request.half_end && last == request.end_date;
  // The whole request is counted first and cut to the dates afterwards, so a piece's days and pay
  // rate don't depend on the period asked for.
  const LeaveDayCount count = TAVORO_TRY(count_stored_leave_days(books, request, last, half_last));
  for (const LeaveDayPiece& piece : count.day_pieces) {
    // Dates are compared as text, which matches calendar order because they are written year,
    // month, day with leading zeros. Both ends belong to the period.
    if (piece.date < from || piece.date > to) continue;
    // The leave year is replaced by a mark naming the request: id "r1" gives "leave:r1". Callers
    // can tell requests apart by it, but can't group these pieces by leave year.
    out.push_back(LeaveDayPiece{.date = piece.date,
                                .days_milli = piece.days_milli,
                                .pay_bps = piece.pay_bps,
                                .leave_year = "leave:" + request.id});
  }
  return {};
}

}  // namespace

core::Result<std::pair<std::string, std::string>> check_leave_calendar_range(
    BooksContext& books, const std::optional<std::string>& start,
    const std::optional<std::string>& end) {
  std::string first;
  if (start) {
    first = *start;
  } else {
    const std::string today = TAVORO_TRY(books_today(books));
    // Keeps the year and month with both dashes: "2025-03-17" becomes "2025-03-" and then
    // "2025-03-01".
    first = today.substr(0, 8) + "01";
  }
  std::string last;
  if (end) {
    last = *end;
  } else {
    // A missing end follows the month of the first day, not today's: a start of 2024-02-10 gives
    // 2024-02-29. It therefore never falls before the start.
    const core::CalendarDay day = TAVORO_TRY(core::date_from_text(first));
    last =
        TAVORO_TRY(core::period_day(day.year, day.month, core::days_in_month(day.year, day.month)));
  }
  // Also catches an end given alone that lies before the current month, since the start then
  // defaults to the first of this month and the span is negative.
  const std::int64_t span = TAVORO_TRY(core::days_between(first, last));
  if (span < 0 || span > kMaxCalendarDays) {
    return std::unexpected(core::invalid_input("Choose up to a year, ending after the start"));
  }
  return std::pair{std::move(first), std::move(last)};
}

core::Result<std::vector<StoredLeaveRequest>> leave_requests_overlapping(BooksContext& books,
                                                                         std::string_view start,
                                                                         std::string_view end,
                                                                         bool with_submitted) {
  // A request overlaps when it starts by the period's end and ends no earlier than its start,
  // which is why the end is bound before the start. The actual end wins over the planned one:
  // leave planned to the 10th but ended on the 5th is not found from the 6th on. Past 5000 rows,
  // the latest starts are cut off.
  return requests_of(books,
                     "SELECT * FROM leave_requests WHERE (status='approved' OR (?1 AND "
                     "status='submitted')) AND start_date<=?2 AND "
                     "COALESCE(actual_end_date,end_date)>=?3 ORDER BY start_date,id LIMIT 5000",
                     {std::int64_t{with_submitted ? 1 : 0}, std::string(end), std::string(start)});
}

core::Result<std::vector<LeaveDayPiece>> approved_leave_between(BooksContext& books,
                                                                std::string_view employee_id,
                                                                std::string_view from,
                                                                std::string_view to) {
  // The placeholders have no numbers, so the values must stay in the order employee, to, from. No
  // row limit applies here, so no approved request in the period is dropped.
  const std::vector<StoredLeaveRequest> requests = TAVORO_TRY(requests_of(
      books,
      "SELECT * FROM leave_requests WHERE employee_id=? AND status='approved' AND start_date<=? "
      "AND COALESCE(actual_end_date,end_date)>=? ORDER BY start_date,id",
      {std::string(employee_id), std::string(to), std::string(from)}));
  std::vector<LeaveDayPiece> out;
  for (const StoredLeaveRequest& request : requests) {
    TAVORO_TRY(add_day_pieces(books, request, from, to, out));
  }
  return out;
}

core::Result<LeavePiecesByPerson> approved_leave_by_person_between(BooksContext& books,
                                                                   std::string_view from,
                                                                   std::string_view to) {
  const std::vector<StoredLeaveRequest> requests = TAVORO_TRY(
      requests_of(books,
                  "SELECT * FROM leave_requests WHERE status='approved' AND start_date<=? "
                  "AND COALESCE(actual_end_date,end_date)>=? ORDER BY employee_id,start_date,id",
                  {std::string(to), std::string(from)}));
  LeavePiecesByPerson out;
  for (const StoredLeaveRequest& request : requests) {
    // Looking the person up creates their list, so someone whose request overlaps the period
    // without any counted piece in it still appears, with an empty list.
    TAVORO_TRY(add_day_pieces(books, request, from, to, out[request.employee_id]));
  }
  return out;
}

core::Json serialize_leave_calendar_entry(const LeaveCalendarEntry& entry) {
  core::Json out = core::Json::object();
  out["employee"] = directory_employee_to_json(entry.employee);
  out["startDate"] = entry.start_date;
  out["endDate"] = entry.end_date;
  out["label"] = entry.label;
  return out;
}

// The employee comes from the session's user alone, never from an argument. A missing session
// actor and a user linked to no employee give the same error.
core::Result<HrEmployee> self_service_employee(BooksContext& books) {
  if (!books.session_actor) return std::unexpected(core::not_linked());
  const std::optional<EmployeeRecord> linked =
      TAVORO_TRY(employee_by_user_id(books, books.session_actor->id));
  if (!linked) return std::unexpected(core::not_linked());
  return load_leave_employee(books, linked->id);
}

}  // namespace tavoro::db
