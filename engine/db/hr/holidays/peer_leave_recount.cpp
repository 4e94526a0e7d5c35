#include "db/hr/holidays/peer_leave_recount.hpp"

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"

namespace tavoro::db {

core::Result<std::uint32_t> recount_leave_after_peer_changes(
    BooksContext& books, const std::set<std::string>& request_ids,
    const std::set<std::string>& holiday_dates) {
  std::set<std::string> requests = request_ids;
  for (const std::string& date : holiday_dates) {
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        books.connection,
        "SELECT r.id FROM leave_requests r JOIN leave_types t ON t.id=r.type_id WHERE "
        "r.status IN ('approved','cancelled') AND t.unit='working_days' AND r.start_date<=?1 AND "
        "COALESCE(r.actual_end_date,r.end_date)>=?1",
        {SqlValue(date)}));
    for (const RowMap& row : rows) {
      const std::string_view id = TAVORO_TRY(row_str(row, "id"));
      requests.emplace(id);
    }
  }
  std::uint32_t written = 0;
  for (const std::string& id : requests) {
    // The pack's holidays are the same on every device: only the calendar's
    // own rows, saved or archived, can make two devices count a request apart,
    // and every write of a request's days is otherwise claimed.
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT r.* FROM leave_requests r JOIN leave_types t ON t.id=r.type_id WHERE r.id=? AND "
        "t.unit='working_days' AND EXISTS(SELECT 1 FROM holidays h WHERE h.date BETWEEN "
        "r.start_date AND COALESCE(r.actual_end_date,r.end_date))",
        {SqlValue(id)}));
    if (!row) continue;
    const StoredLeaveRequest request = TAVORO_TRY(read_leave_request_row(*row));
    const std::uint32_t rebooked =
        TAVORO_TRY(rebook_leave_to_calendar(books, request, "Holidays as they now stand"));
    written += rebooked;
  }
  return written;
}

}  // namespace tavoro::db
