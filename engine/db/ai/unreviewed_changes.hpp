// The assistant's changes that applied themselves and that nobody has looked
// at since: a far-reaching proposal lists them so the person reviews those
// first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The ids of the acting person's automatically applied changes still applied
// and not yet reviewed, oldest first; a change with no operations is left out.
// With dates, a change is kept when one of its operations carries no `date`
// text or one within them; the dates are checked first (a start after the end
// is INVALID_INPUT "The period starts after it ends.").
core::Result<std::vector<std::string>> ai_unreviewed_changes(
    BooksContext& books, const std::optional<std::string>& from = std::nullopt,
    const std::optional<std::string>& to = std::nullopt);

}  // namespace tavoro::db
