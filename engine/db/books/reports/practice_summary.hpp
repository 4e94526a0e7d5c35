// One month's state of a client's books for the accountant's practice view:
// who the business is, whether the month is locked and its taxes reviewed, the
// bank work left, the filings made, what payroll still owes the tax authority
// and how the fiscal receipts are doing. Sections the caller may not see are
// null, so one call serves every role.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The summary of the month that ends on `period_end`. "No company" without a
// company record; INVALID_INPUT "periodEnd must be the last day of a month"
// when the next day is not the first of a month.
core::Result<core::Json> practice_summary(BooksContext& books, std::string_view period_end);

}  // namespace tavoro::db
