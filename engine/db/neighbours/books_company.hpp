// What dispatch needs of the books' company record while it has not landed: the
// country pack the book was set up with.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

// `packId` of the company record kept under the meta key "company"; none while
// the book has no record. A record that is not a JSON object with a text packId
// is STORAGE_ERROR: a
// stored row that does not have the shape the schema promises.
core::Result<std::optional<std::string>> company_pack_id(BooksContext& books);

}  // namespace tavoro::db
