/*
 * Reads approved and waiting leave straight from the leave tables for the people reports. Both
 * reads ask first whether the leave module is on and return an empty list without touching the
 * tables when it isn't. Stored dates are parsed on the way out, so one malformed date fails the
 * whole read.
 */
#include "db/hr/reports/leave_reads.hpp"

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/module_switches.hpp"

namespace tavoro::db {

core::Result<bool> leave_kept(BooksContext& books) {
  return module_enabled(books, "leave");
}

core::Result<std::vector<LeaveOnDay>> approved_leave_on(BooksContext& books,
                                                        std::string_view date) {
  std::vector<LeaveOnDay> out;
  const bool kept = TAVORO_TRY(leave_kept(books));
  if (!kept) return out;
  // Bound twice, once against the start and once against the end, both inclusive. Leave planned
  // from the 5th to the 12th and cut short on the 8th is found on the 8th and not on the 9th.
  const SqlValue day{std::string(date)};
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT l.employee_id,t.name,t.health_class,COALESCE(l.actual_end_date,l.end_date) AS "
      "until FROM leave_requests l JOIN leave_types t ON t.id=l.type_id WHERE "
      "l.status='approved' AND l.start_date<=? AND COALESCE(l.actual_end_date,l.end_date)>=? "
      "ORDER BY l.employee_id,l.id",
      {day, day}, [&](RowMap&& row) -> core::Result<RowFlow> {
        // These are views into the row, so the texts are copied into the result before the
        // callback returns.
        const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
        const std::string_view name = TAVORO_TRY(row_str(row, "name"));
        const std::int64_t health_class = TAVORO_TRY(row_int(row, "health_class"));
        const std::string_view until_text = TAVORO_TRY(row_str(row, "until"));
        std::string until = TAVORO_TRY(core::parse_iso_date(until_text));
        out.push_back(LeaveOnDay{.employee_id = std::string(employee_id),
                                 .type_name = std::string(name),
                                 .health_class = health_class != 0,
                                 .until = std::move(until)});
        return RowFlow::Continue;
      }));
  return out;
}

core::Result<std::vector<WaitingLeave>> waiting_leave_until(BooksContext& books,
                                                            std::string_view last_day) {
  std::vector<WaitingLeave> out;
  const bool kept = TAVORO_TRY(leave_kept(books));
  if (!kept) return out;
  // There is no lower bound on the start: a request whose first day has passed is still returned
  // while it waits for a decision.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT id,employee_id,start_date FROM leave_requests WHERE status='submitted' AND "
      "start_date<=? ORDER BY employee_id,start_date,id",
      {SqlValue(std::string(last_day))}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row_str(row, "id"));
        const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
        const std::string_view start_text = TAVORO_TRY(row_str(row, "start_date"));
        std::string start = TAVORO_TRY(core::parse_iso_date(start_text));
        out.push_back(WaitingLeave{.id = std::string(id),
                                   .employee_id = std::string(employee_id),
                                   .start_date = std::move(start)});
        return RowFlow::Continue;
      }));
  return out;
}

}  // namespace tavoro::db
