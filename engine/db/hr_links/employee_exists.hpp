// Whether an id names an employee of the book: what the domains below HR ask
// when a document names a person (an asset's holder, an invoice's salesperson).
#pragma once

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// True when the employees table holds the id; an employee who has left counts.
core::Result<bool> employee_exists(BooksContext& books, std::string_view employee_id);

// Whether the employee of the id works for the business on the date, as their
// dated history says (a leaver no longer, a rehire again); none when the id
// names nobody.
core::Result<std::optional<bool>> employee_works_on(BooksContext& books,
                                                    std::string_view employee_id,
                                                    std::string_view date);

}  // namespace tavoro::db
