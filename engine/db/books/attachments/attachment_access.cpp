// The HR and branch checks in front of a stored file.
#include "db/books/attachments/attachment_access.hpp"

#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"
#include "db/hr/hr.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFileAndLineBranches =
    "SELECT branch_id FROM attachments WHERE id=?1 AND branch_id IS NOT NULL "
    "UNION ALL SELECT l.branch_id FROM attachments a JOIN entry_lines l ON l.entry_id=a.entry_id "
    "WHERE a.id=?1";
// Bills keep their evidence here once purchases land; until then no bill holds one.
constexpr std::string_view kBillBranches =
    " UNION ALL SELECT branch_id FROM bills WHERE attachment_id=?1";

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
  std::string sql(kFileAndLineBranches);
  const bool has_bills = TAVORO_TRY(book_has_table(books.connection, "bills"));
  if (has_bills) sql += kBillBranches;
  const auto in_scope = [&books](RowMap&& row) -> core::Result<RowFlow> {
    const std::optional<std::string> branch_id = TAVORO_TRY(row_text(row, "branch_id"));
    if (!branch_in_scope(books, branch_id)) {
      return std::unexpected(core::branch_forbidden());
    }
    return RowFlow::Continue;
  };
  return query_each_row(books.connection, sql, {SqlValue(std::string(attachment_id))}, in_scope);
}

}  // namespace tavoro::db
