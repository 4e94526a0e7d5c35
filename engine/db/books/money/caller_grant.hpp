// Whether the caller may see a kind of record, for reads that leave out what a
// member may not view rather than refuse the whole call.
#pragma once

#include <string_view>

#include "db/base/books_context.hpp"

namespace tavoro::db {

// True for the device owner (no member session) and for a session whose
// permissions hold the grant.
bool caller_has_grant(const BooksContext& books, std::string_view grant);

}  // namespace tavoro::db
