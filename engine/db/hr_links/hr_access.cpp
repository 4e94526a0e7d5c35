// The HR grant check.
#include "db/hr_links/hr_access.hpp"

#include <algorithm>

namespace tavoro::db {

core::Status require_hr_permission(const BooksContext& books, std::string_view grant) {
  if (!books.session_actor) return {};
  const auto& grants = books.session_actor->permissions;
  if (std::ranges::find(grants, grant) != grants.end()) return {};
  return std::unexpected(core::hr_forbidden(kHrForbiddenMessage));
}

}  // namespace tavoro::db
