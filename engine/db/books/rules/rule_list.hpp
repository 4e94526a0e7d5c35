// The categorisation rules of the book in the order they are tried: highest
// priority first, the newest first among equal priorities.
#pragma once

#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/rules/category_rule.hpp"

namespace tavoro::db {

// Every rule, each with the target {accountId}. A row whose condition or
// priority does not read (a priority outside 32 bits) fails the whole list with
// STORAGE_ERROR.
core::Result<std::vector<CategoryRule>> list_rules(BooksContext& books);

}  // namespace tavoro::db
