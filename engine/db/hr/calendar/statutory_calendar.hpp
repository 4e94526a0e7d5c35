// The due dates of a Kenyan book's payroll remittances for the pay months of a
// period: PAYE, NSSF, SHIF and the NITA levy by the 9th of the next month
// (earlier when the 9th is a weekend day or a holiday), the housing levy on the
// next month's ninth working day. Read only; other books get none.
#pragma once

#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/hr_reminder.hpp"

namespace tavoro::db {

// The pay months from the start's month (this month without a start) to the end
// (the last day of the second month after the start's without one), at most 24,
// by due date. Due dates are not cut to the period.
core::Result<std::vector<HrReminder>> statutory_calendar(BooksContext& books,
                                                         const core::Json& argument);

}  // namespace tavoro::db
