// The receivables position of every customer, optionally split by a reporting
// dimension: the body of contactBalances.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// One row per contact with an issued, partly paid or paid invoice or a
// receivables line, in ascending contact id; the whole report fails on an
// amount outside the safe range or a sum that overflows.
core::Result<core::Json> contact_balances_body(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);

}  // namespace tavoro::db
