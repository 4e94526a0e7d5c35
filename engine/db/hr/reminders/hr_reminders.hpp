// What the people team should do soon, worked out afresh on each call from the
// records, each person's state on the day, the contracts, the documents, the
// employer's compliance records, the training certificates and leave: nothing
// of it is stored. The list looks 90 days ahead of the day and is ordered by
// the day each reminder falls due.
#pragma once

#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/reminder_sources.hpp"

namespace tavoro::db {

// Reads the query's employeeId (that person's reminders only, and none of the
// employer's) and asAt (the day; the books' today when absent). A book without
// a company fails with "No company".
core::Result<std::vector<HrReminder>> hr_reminders(BooksContext& books, const HrQuery& query);

}  // namespace tavoro::db
