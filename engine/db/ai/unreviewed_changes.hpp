// The assistant's changes that applied themselves and that nobody has looked
// at since: a far-reaching proposal lists them so the person reviews those
// first.
#pragma once

#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The ids of the acting person's automatically applied changes still applied
// and not yet reviewed, oldest first; a change with no operations is left out.
core::Result<std::vector<std::string>> ai_unreviewed_changes(BooksContext& books);

}  // namespace tavoro::db
