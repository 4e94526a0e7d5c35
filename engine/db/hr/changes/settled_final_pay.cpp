/*
 * Each check here runs one probing SELECT over the exits table and turns a match into an
 * invalid-input error carrying a sentence from the header. They share one helper and differ just
 * in query and sentence. Nothing is written, so a caller runs the check ahead of its own write, as
 * reversing a pay event does.
 */
#include "db/hr/changes/settled_final_pay.hpp"

#include <string>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

core::Status refuse_when(BooksContext& books, std::string_view sql, std::vector<SqlValue> params,
                         std::string_view sentence) {
  const SqlValue settled = TAVORO_TRY(query_scalar(books.connection, sql, std::move(params)));
  // The queries select the literal 1, so an empty value can only mean that no row matched, and the
  // write may go on.
  if (std::holds_alternative<std::monostate>(settled)) return {};
  return std::unexpected(core::invalid_input(sentence));
}

// The dates compare as text, which is calendar order for ISO dates. With a last day of 2024-03-31,
// a date of 2024-03-31 or 2024-02-01 is refused and 2024-04-01 passes.
constexpr std::string_view kSettledThrough =
    "SELECT 1 FROM exits WHERE employee_id=? AND status='settled' AND last_day>=? LIMIT 1";

}  // namespace

core::Status check_pay_date_before_settled_final_pay(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view effective_date) {
  return refuse_when(books, kSettledThrough,
                     {std::string(employee_id), std::string(effective_date)}, kFinalPaySettled);
}

core::Status check_overtime_before_settled_final_pay(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view date) {
  return refuse_when(books, kSettledThrough, {std::string(employee_id), std::string(date)},
                     kFinalPaySettledOvertime);
}

core::Status check_leave_before_settled_final_pay(BooksContext& books, std::string_view employee_id,
                                                  std::string_view date) {
  // A reversed rehire doesn't count. After a last day of 2024-03-31, leave dated 2024-05-02 passes
  // only if an unreversed rehire is dated after 31 March.
  return refuse_when(
      books,
      "SELECT 1 FROM exits x WHERE x.employee_id=?1 AND x.status='settled' AND (x.last_day>=?2 "
      "OR NOT EXISTS(SELECT 1 FROM employee_events e WHERE e.employee_id=?1 AND "
      "e.kind='rehire' AND e.effective_date>x.last_day AND NOT EXISTS(SELECT 1 FROM "
      "employee_events r WHERE r.reverses_id=e.id))) LIMIT 1",
      {std::string(employee_id), std::string(date)}, kFinalPaySettledLeave);
}

core::Status check_holiday_before_settled_final_pay(BooksContext& books, std::string_view date) {
  // The first seven characters are the year and month. There is no employee filter, so one settled
  // exit blocks that month's holidays for everybody.
  return refuse_when(books,
                     "SELECT 1 FROM exits WHERE status='settled' AND "
                     "substr(last_day,1,7)=substr(?,1,7) LIMIT 1",
                     {std::string(date)}, kFinalPaySettledHoliday);
}

}  // namespace tavoro::db
