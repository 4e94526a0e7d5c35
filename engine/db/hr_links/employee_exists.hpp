// Whether an id names an employee of the book: what the domains below HR ask
// when a document names a person (an asset's holder, an invoice's salesperson).
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// True when the employees table holds the id; an employee who has left counts.
core::Result<bool> employee_exists(BooksContext& books, std::string_view employee_id);

}  // namespace tavoro::db
