// Opening a book file the way the desktop's books host does: created when
// missing, configured, in WAL mode, proven (or given its schema when empty), and
// wrapped in a books context with its sync context.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

core::Result<BooksContext> open_books_file(const std::string& path, HostClock clock,
                                           HostIdSource ids);

}  // namespace tavoro::db
