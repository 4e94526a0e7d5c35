// Who is acting and which branches they work in: the session actor or the
// device owner, and the branch scope a restricted member's calls are held to.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/actor.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The session actor, or the device owner (every grant, no branch restriction).
core::Actor current_actor(const BooksContext& books);

// The acting actor's branch ids; none with no actor or an actor without a branch
// list (every branch).
std::optional<std::span<const std::string>> session_branch_scope(const BooksContext& books);

// Yes without a restriction; otherwise only a given branch id in the list (an
// absent branch lies outside a restricted scope).
bool branch_in_scope(const BooksContext& books, const std::optional<std::string>& branch_id);

}  // namespace tavoro::db
