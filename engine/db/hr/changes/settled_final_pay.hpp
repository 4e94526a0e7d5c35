// Writes that would move what a leaver's settled final pay counted: a pay, a
// leave movement, an overtime claim or a holiday of the final period. No run
// pays those days again and the settled figures would not follow them, so
// each waits for the final pay's reversal, and the sentence says so.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kFinalPaySettled =
    "The final pay is settled. Reverse it to change this pay.";
inline constexpr std::string_view kFinalPaySettledLeave =
    "The final pay is settled. Reverse it to change this leave.";
inline constexpr std::string_view kFinalPaySettledOvertime =
    "The final pay is settled. Reverse it to approve this overtime.";
inline constexpr std::string_view kFinalPaySettledHoliday =
    "A leaver's settled final pay counts the days of this month. Reverse it to change this "
    "holiday.";

// Refuses a pay dated on or before a settled exit's last day: a pay holds
// from its date on, so one dated before the last month moves that month too.
core::Status check_pay_date_before_settled_final_pay(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view effective_date);

// Refuses overtime worked on or before a settled exit's last day.
core::Status check_overtime_before_settled_final_pay(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view date);

// Refuses a leave movement of an employee whose exit is settled, dated on or
// before its last day or made while no rehire after it stands: the balance
// the final pay paid out is the balance on the last day, whatever date the
// movement carries (a leave taken is dated the day it is approved).
core::Status check_leave_before_settled_final_pay(BooksContext& books, std::string_view employee_id,
                                                  std::string_view date);

// Refuses a holiday in the month of a settled exit's last day: the month's
// working days share out its pay.
core::Status check_holiday_before_settled_final_pay(BooksContext& books, std::string_view date);

}  // namespace tavoro::db
