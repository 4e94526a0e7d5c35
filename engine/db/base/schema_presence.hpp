// Whether the book holds a table yet. The schema grows with the domains; a seam
// standing in for a domain that has not landed answers its least behaviour while
// the domain's table is missing, and reads the table once it exists.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

// `table` must come from a fixed name in code; it is bound, never spliced.
core::Result<bool> book_has_table(Connection& connection, std::string_view table);

}  // namespace tavoro::db
