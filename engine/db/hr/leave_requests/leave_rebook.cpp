// Rebooking a leave request: its ledger rows brought, leave year by leave
// year, to what the request takes now. Cancellation brings them to nothing,
// shortening to a recount up to the new last day, and a holiday change to a
// recount against the calendar as it stands. What another device's holiday or
// leave moves is brought to that recount by rows no claim decides, which
// every device holding the same rows writes alike.
#include <set>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"

namespace tavoro::db {
namespace {

// "{note}: 1.000 day returned", "2.500 days charged".
std::string adjustment_note(std::string_view note, std::int64_t difference) {
  // The size is made positive because the wording carries the direction. Only exactly 1000 takes
  // the singular, so half a day, 500, reads as "days". Zero would read as "charged", but
  // years_moved never passes one on.
  const std::int64_t size = difference < 0 ? -difference : difference;
  return std::string(note) + ": " + format_milli(size) + (size == 1000 ? " day " : " days ") +
         (difference > 0 ? "returned" : "charged");
}

// Gives the thousandths of a day each leave year should hold once rebooked. A reversal without an
// end date is a full cancellation and gives an empty map, which years_moved reads as zero for each
// year. Other calls recount up to the given end, or to the request's own last day when none is
// given.
core::Result<LeaveDaysByYear> target_days(BooksContext& books, const StoredLeaveRequest& request,
                                          const std::optional<std::string>& end,
                                          LeaveLedgerKind kind) {
  LeaveDaysByYear target;
  if (kind == LeaveLedgerKind::Reversal && !end) return target;
  const std::string last = end ? *end : request.last_day();
  // The half day belongs to the end date first asked for. A request shortened to an earlier day
  // counts that new last day in full.
  const bool half_last = request.half_end && last == request.end_date;
  const LeaveDayCount count = TAVORO_TRY(count_stored_leave_days(books, request, last, half_last));
  // Added up rather than assigned, because one leave year can have several split lines, for
  // instance at different pay rates.
  for (const LeaveSplit& line : count.split) target[line.leave_year] += line.days_milli;
  return target;
}

// Each leave year whose rows take other than the recount, with what they
// take more (negative: less).
std::vector<std::pair<std::string, std::int64_t>> years_moved(const LeaveDaysByYear& target,
                                                              const LeaveDaysByYear& current) {
  // Years from both maps are joined, so a year found on one side only is still compared. The set
  // also keeps them in ascending order, which fixes the order the rows are written in.
  std::set<std::string> years;
  for (const auto& [year, days] : target) years.insert(year);
  for (const auto& [year, days] : current) years.insert(year);
  std::vector<std::pair<std::string, std::int64_t>> moved;
  for (const std::string& year : years) {
    const auto counted = current.find(year);
    const auto wanted = target.find(year);
    const std::int64_t c = counted == current.end() ? 0 : counted->second;
    const std::int64_t t = wanted == target.end() ? 0 : wanted->second;
    // With 5000 booked and 3000 wanted the year gets 2000, days returned. With nothing booked and
    // 1000 wanted it gets -1000, days charged. Equal years are left out, so no zero rows arise.
    if (c != t) moved.emplace_back(year, c - t);
  }
  return moved;
}

}  // namespace

core::Result<std::uint32_t> rebook_leave_request(BooksContext& books,
                                                 const StoredLeaveRequest& request,
                                                 const std::optional<std::string>& end,
                                                 LeaveLedgerKind kind, std::string_view note) {
  // The loaded employee is not kept. The call matters for its failure, which ends the rebooking
  // before any row is written.
  TAVORO_TRY(load_leave_employee(books, request.employee_id));
  const LeaveDaysByYear target = TAVORO_TRY(target_days(books, request, end, kind));
  const LeaveDaysByYear current = TAVORO_TRY(request_days_by_leave_year(books, request.id));
  const std::string today = TAVORO_TRY(books_today(books));
  std::uint32_t written = 0;
  for (const auto& [year, more] : years_moved(target, current)) {
    LeaveMovement movement{.employee_id = request.employee_id,
                           .type_id = request.type_id,
                           .kind = kind,
                           .days_milli = more,
                           .effective_date = today,
                           .leave_year = year,
                           .source_id = request.id,
                           .reverses_id = std::nullopt,
                           .note = std::string(note)};
    // A reversal row points at the newest taken row of the same leave year and keeps the caller's
    // note as it is. An adjustment points at no row and spells out the difference in its note
    // instead.
    if (kind == LeaveLedgerKind::Reversal) {
      movement.reverses_id = TAVORO_TRY(newest_taken_row(books, request.id, year));
    } else if (kind == LeaveLedgerKind::Adjustment) {
      movement.note = adjustment_note(note, more);
    }
    TAVORO_TRY(insert_leave_ledger_row(books, movement));
    ++written;
  }
  return written;
}

core::Result<std::uint32_t> rebook_leave_to_calendar(BooksContext& books,
                                                     const StoredLeaveRequest& request,
                                                     std::string_view note) {
  // A request without a taken row was never booked, so there is nothing to correct and no row is
  // written.
  const std::optional<RowMap> booked = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 AS held FROM leave_ledger WHERE source_id=? AND kind='taken'",
      {SqlValue(request.id)}));
  if (!booked) return 0;
  // Stays empty unless the request is approved, so whatever the rows of a request in another
  // status still take is returned in full.
  LeaveDaysByYear target;
  if (request.status == LeaveStatus::Approved)
    target = TAVORO_TRY(target_days(books, request, std::nullopt, LeaveLedgerKind::Adjustment));
  const LeaveDaysByYear current = TAVORO_TRY(request_days_by_leave_year(books, request.id));
  std::uint32_t written = 0;
  for (const auto& [year, more] : years_moved(target, current)) {
    // The effective date is left empty here, where rebook_leave_request puts today. Today depends
    // on when a device runs this, and would make rows differ that have to come out alike.
    const LeaveMovement movement{.employee_id = request.employee_id,
                                 .type_id = request.type_id,
                                 .kind = LeaveLedgerKind::Adjustment,
                                 .days_milli = more,
                                 .effective_date = {},
                                 .leave_year = year,
                                 .source_id = request.id,
                                 .reverses_id = std::nullopt,
                                 .note = adjustment_note(note, more),
                                 .expires_on = std::nullopt};
    // The insert reports how many rows it added, and that number is summed, so a row it did not
    // add is not counted as written.
    const std::uint32_t inserted = TAVORO_TRY(insert_derived_leave_row(books, movement));
    written += inserted;
  }
  return written;
}

}  // namespace tavoro::db
