/*
 * Assembles an employee's own leave page and passes on their cancellations. The page reads the
 * requests touching a period, then balances, leave types and expiry reminders, and joins them in
 * one object; any failing read fails the whole reply. The period narrows only the requests, while
 * balances and reminders are worked out as of the books' today.
 */
#include "db/hr/leave_requests/my_leave.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kDefaultCancelNote = "Cancelled by the employee";

}  // namespace

core::Result<core::Json> my_leave(BooksContext& books, const HrEmployee& employee,
                                  const MyPeriodQuery& period) {
  const std::string today = TAVORO_TRY(books_today(books));
  // Selects by overlap, not containment: for a period of 1 to 31 March, leave from 27 February to
  // 2 March is listed, but drops out if its actual end was moved to 28 February. A null bound
  // leaves that side open. The id settles equal start dates, so the 1,000-row cut is stable and
  // loses the earliest starts.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM leave_requests WHERE employee_id=?1 AND (?2 IS NULL OR "
      "COALESCE(actual_end_date,end_date)>=?2) AND (?3 IS NULL OR start_date<=?3) ORDER BY "
      "start_date DESC,id LIMIT 1000",
      {employee.id, sql_optional_text(period.start_date), sql_optional_text(period.end_date)}));
  const std::vector<StoredLeaveRequest> requests = TAVORO_TRY(read_leave_request_rows(rows));
  const std::vector<LeaveBalance> balances =
      TAVORO_TRY(employee_leave_balances(books, employee, today));
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  const std::vector<HrReminder> reminders =
      TAVORO_TRY(leave_expiry_reminders(books, employee.id, today));
  core::Json out = core::Json::object();
  out["balances"] = leave_balances_json(balances);
  // The true asks for self view, so health-class requests keep their type and reason here.
  out["requests"] = TAVORO_TRY(leave_requests_view(books, requests, true));
  out["types"] = leave_types_to_json(types);
  core::Json warnings = core::Json::array();
  for (const HrReminder& reminder : reminders) {
    warnings.push_back(hr_warning_to_json(HrWarning{
        .code = reminder.code, .text = reminder.text, .law = reminder.law, .overridable = false}));
  }
  out["warnings"] = std::move(warnings);
  return out;
}

core::Result<core::Json> cancel_my_leave(BooksContext& books, const HrEmployee& employee,
                                         const HrAction& action) {
  // Trimming only decides whether the note is blank; a note with text is passed on as typed, outer
  // spaces included.
  const std::optional<std::string> note = trim_optional_text(action.note)
                                              ? action.note
                                              : std::optional<std::string>(kDefaultCancelNote);
  return cancel_leave_request(books, action.id, note, &employee);
}

}  // namespace tavoro::db
