// Stand-in: The approvals grant check, and the placeholder settling, submitting and
// withdrawing of submissions that the approvals layer replaces when it lands.
#include "db/approvals/approval_services.hpp"

#include <algorithm>

#include "db/base/books_context.hpp"

namespace tavoro::db {

core::Status require_permission(BooksContext& ctx, std::string_view permission) {
  if (!ctx.session_actor) return {};
  if (std::ranges::find(ctx.session_actor->permissions, permission) !=
      ctx.session_actor->permissions.end()) {
    return {};
  }
  return std::unexpected(core::approval_forbidden());
}

core::Status settle_open_approval_submissions(BooksContext&) {
  return {};
}

core::Status submit_for_approval(BooksContext&, std::string_view, std::string_view, core::Amount,
                                 const std::optional<std::string>&) {
  return std::unexpected(core::approval_unregistered());
}

core::Status withdraw_approval_submission(BooksContext&, std::string_view, std::string_view) {
  return {};
}

}  // namespace tavoro::db
