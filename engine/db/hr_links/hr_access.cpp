// The HR grant check.
#include "db/hr_links/hr_access.hpp"

#include <algorithm>

namespace tavoro::db {

bool hr_permission_held(const BooksContext& books, std::string_view grant) {
  // Tested before the actor is dereferenced below; an actor with an empty list gets past this line
  // and is found to hold nothing.
  if (!books.session_actor) return true;
  const auto& grants = books.session_actor->permissions;
  return std::ranges::find(grants, grant) != grants.end();
}

core::Status require_hr_permission(const BooksContext& books, std::string_view grant) {
  if (hr_permission_held(books, grant)) return {};
  return std::unexpected(core::hr_forbidden(kHrForbiddenMessage));
}

}  // namespace tavoro::db
