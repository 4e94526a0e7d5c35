// The day the HR views look from: the one the caller names, or the books'
// today.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// A named day must be a real date (the standard date error otherwise).
core::Result<std::string> reminder_day(BooksContext& books,
                                       const std::optional<std::string>& given);

}  // namespace tavoro::db
