// The employee's own leave: their balances, requests, the leave types and
// their leave reminders in one reply, and cancelling their own request.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"

namespace tavoro::db {

// {balances, requests, types, warnings}; requests newest start first, at most
// 1,000, those ending (after any shortening) within the period.
core::Result<core::Json> my_leave(BooksContext& books, const HrEmployee& employee,
                                  const MyPeriodQuery& period);

// Only the employee's own request, and approved leave only before it starts;
// a blank note reads "Cancelled by the employee".
core::Result<core::Json> cancel_my_leave(BooksContext& books, const HrEmployee& employee,
                                         const HrAction& action);

}  // namespace tavoro::db
