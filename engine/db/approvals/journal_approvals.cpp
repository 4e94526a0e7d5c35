// Stand-in: The journal's approval policies and requests: no policy holds it, no request owns it.
#include "db/approvals/journal_approvals.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<std::optional<ApprovalPolicyRef>> find_approval_policy(
    BooksContext&, std::string_view, core::Amount amount, const std::optional<std::string>&) {
  if (amount < 0) return std::unexpected(core::invalid_input("Amount cannot be negative"));
  return std::nullopt;
}

core::Result<core::Json> hold_journal_for_approval(BooksContext&, const core::JournalDraft&) {
  return std::unexpected(core::approval_required());
}

core::Result<bool> entry_of_request(BooksContext&, std::string_view) {
  return false;
}

}  // namespace tavoro::db
