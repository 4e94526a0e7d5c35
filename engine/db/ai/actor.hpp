// Who the assistant acts for in a book: the person its changes, thread state,
// preferences and aliases belong to.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The signed-in person's id, or "device-owner" with nobody signed in; an id
// the assistant's text limit refuses is INVALID_INPUT.
core::Result<std::string> ai_actor_id(const BooksContext& books);

}  // namespace tavoro::db
