// A change of pay dated inside a leaver's final period once the final pay that
// paid it is settled: no run pays that period again and the settled exit's
// figures would not follow it, so it waits for the final pay's reversal.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kFinalPaySettled =
    "The final pay is settled. Reverse it to change this pay.";

// Refuses a pay dated from the first day of the month of a settled exit's last
// day to that last day.
core::Status check_pay_date_before_settled_final_pay(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view effective_date);

}  // namespace tavoro::db
