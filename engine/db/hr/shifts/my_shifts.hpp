// The employee's own view of the rota.
#pragma once

#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {

// From the start (today by default) to the end (13 days on by default), at
// most 62 days; in date, start and id order.
core::Result<std::vector<Shift>> my_published_shifts(BooksContext& books,
                                                     const HrEmployee& employee,
                                                     const MyPeriodQuery& period);

}  // namespace tavoro::db
