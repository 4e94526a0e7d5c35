// The books' one "today": the host clock's instant read in the book's time zone
// (meta business.timezone, else the zone of the company record's pack, else UTC).
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

core::Result<std::string> books_today(BooksContext& books);

// The zone the books' today is read in.
core::Result<std::string> book_time_zone(BooksContext& books);

}  // namespace tavoro::db
