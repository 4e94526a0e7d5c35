// The day the HR views look from: the one the caller names, or the books'
// today.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// A named day must be a real date (the standard date error otherwise).
core::Result<std::string> reminder_day(BooksContext& books,
                                       const std::optional<std::string>& given);

// The day argument of the HR reads that take one (a text or null), read before
// the caller's hr.view is checked, then the day.
core::Result<std::string> hr_day_argument(BooksContext& books, const core::Json& argument);

}  // namespace tavoro::db
