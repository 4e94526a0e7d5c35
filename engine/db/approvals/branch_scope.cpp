// The acting actor and the branch scope.
#include "db/approvals/branch_scope.hpp"

#include <algorithm>

namespace tavoro::db {

core::Actor current_actor(const BooksContext& books) {
  return books.session_actor ? *books.session_actor : core::device_owner_actor();
}

std::optional<std::span<const std::string>> session_branch_scope(const BooksContext& books) {
  if (!books.session_actor || !books.session_actor->branch_ids) return std::nullopt;
  // The span looks into the session actor's own list, so it must not be used after that actor is
  // replaced or reset.
  return std::span<const std::string>(*books.session_actor->branch_ids);
}

bool branch_in_scope(const BooksContext& books, const std::optional<std::string>& branch_id) {
  const auto scope = session_branch_scope(books);
  if (!scope) return true;
  // An empty list is still a restriction: nothing is found in it, so every branch is refused.
  return branch_id && std::ranges::find(*scope, *branch_id) != scope->end();
}

}  // namespace tavoro::db
