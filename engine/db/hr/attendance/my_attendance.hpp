// The employee's own attendance month: the marked days, and the days known
// without a mark (approved leave, then holidays that are not rest days).
#pragma once

#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"

namespace tavoro::db {

core::Result<std::vector<AttendanceDay>> my_attendance(BooksContext& books,
                                                       const HrEmployee& employee,
                                                       const MyPeriodQuery& period);

}  // namespace tavoro::db
