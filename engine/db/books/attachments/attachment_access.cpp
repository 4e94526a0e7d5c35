// The HR and branch checks in front of a stored file.
#include "db/books/attachments/attachment_access.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/hr_links.hpp"
#include "db/purchases_links/purchases_links.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFileAndLineBranches =
    "SELECT branch_id FROM attachments WHERE id=?1 AND branch_id IS NOT NULL "
    "UNION ALL SELECT l.branch_id FROM attachments a JOIN entry_lines l ON l.entry_id=a.entry_id "
    "WHERE a.id=?1";

}  // namespace

core::Status check_hr_attachment_access(BooksContext& books, std::string_view attachment_id,
                                        AttachmentAccess mode) {
  const SqlValue scope =
      TAVORO_TRY(query_scalar(books.connection, "SELECT scope FROM attachments WHERE id=?",
                              {SqlValue(std::string(attachment_id))}));
  const auto* word = std::get_if<std::string>(&scope);
  if (word == nullptr || *word != "hr") return {};
  return require_hr_permission(books, mode == AttachmentAccess::Read ? "hr.view" : "hr.edit");
}

core::Status check_attachment_branch(BooksContext& books, std::string_view attachment_id) {
  if (!session_branch_scope(books)) return {};
  const auto in_scope = [&books](RowMap&& row) -> core::Result<RowFlow> {
    const std::optional<std::string> branch_id = TAVORO_TRY(row_text(row, "branch_id"));
    if (!branch_in_scope(books, branch_id)) {
      return std::unexpected(core::branch_forbidden());
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kFileAndLineBranches,
                            {SqlValue(std::string(attachment_id))}, in_scope));
  // A file kept as a bill's evidence is in scope only where the bill is.
  const std::vector<std::optional<std::string>> bill_branches =
      TAVORO_TRY(attachment_bill_branches(books, attachment_id));
  for (const std::optional<std::string>& branch_id : bill_branches) {
    if (!branch_in_scope(books, branch_id)) {
      return std::unexpected(core::branch_forbidden());
    }
  }
  return {};
}

}  // namespace tavoro::db
