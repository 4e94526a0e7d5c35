// The grant test of the session actor.
#include "db/books/money/caller_grant.hpp"

#include <algorithm>

namespace tavoro::db {

bool caller_has_grant(const BooksContext& books, std::string_view grant) {
  if (!books.session_actor) return true;
  const auto& grants = books.session_actor->permissions;
  return std::ranges::find(grants, grant) != grants.end();
}

}  // namespace tavoro::db
