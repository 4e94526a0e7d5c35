// What the engine entry needs of the assistant's read projection while it has
// not landed.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The assistant's view of a reply projected under a record kind (or "report").
// The aliases and private fields it hides belong to contacts and employees,
// which have not landed, so the reply is answered as it is.
core::Result<core::Json> ai_project_read(BooksContext& books, std::string_view projection_kind,
                                         core::Json reply);

}  // namespace tavoro::db
