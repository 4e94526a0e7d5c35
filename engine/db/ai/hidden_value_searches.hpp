// The catalogue reads the assistant may call by name that search by a value
// the read projection hides: while names are not shared such a search is
// refused, since how many rows it finds tells the value. The assistant's own
// find and resolvers search what it is shown instead.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// OUT_OF_COVERAGE for a call of `method` whose first argument gives one of its
// searches by a hidden value, while names are not shared.
core::Status refuse_search_by_hidden_value(BooksContext& books, std::string_view method,
                                           const core::Json& args);

}  // namespace tavoro::db
