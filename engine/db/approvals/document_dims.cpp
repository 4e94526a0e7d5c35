// Dimension checks and the default branch of a document.
#include "db/approvals/document_dims.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// An absent id passes without a query, so a document's dimensions can be handed over unfiltered. A
// given id has to match together with its kind: a department's id given as the branch finds no row
// and is refused.
core::Status check_kind(BooksContext& books, const std::optional<std::string>& id,
                        std::string_view kind) {
  if (!id) return {};
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM dimensions WHERE id=? AND kind=?",
                              {*id, std::string(kind)}));
  if (std::holds_alternative<std::monostate>(found)) {
    return std::unexpected(core::invalid_input(kChooseDimensions));
  }
  return {};
}

core::Result<std::vector<std::string>> first_branches(BooksContext& books, std::string_view sql,
                                                      SqlParams params) {
  std::vector<std::string> ids;
  const auto add = [&ids](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    ids.emplace_back(id);
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return ids;
}

core::Result<std::optional<std::string>> scoped_branch(BooksContext& books,
                                                       std::span<const std::string> scope) {
  // The scope travels as one JSON array parameter, so the statement stays the same for one branch
  // or twenty. An empty scope becomes an empty array, matches nothing and gives none.
  core::Json ids = core::Json::array();
  for (const std::string& id : scope) ids.push_back(id);
  std::string list = TAVORO_TRY(compact_json_text(ids));
  const std::vector<std::string> found = TAVORO_TRY(first_branches(
      books,
      "SELECT id FROM dimensions WHERE kind='branch' AND archived=0 AND id IN (SELECT value FROM "
      "json_each(?)) ORDER BY is_default DESC,code,id LIMIT 1",
      {std::move(list)}));
  if (found.empty()) return std::nullopt;
  return found.front();
}

core::Result<std::optional<std::string>> unscoped_branch(BooksContext& books) {
  // Without a default, a branch is taken only when the count is 1: with two unarchived branches
  // and neither the default, no row comes back and the answer is none.
  const auto found = TAVORO_TRY(first_branches(
      books,
      "SELECT id FROM dimensions WHERE kind='branch' AND archived=0 AND (is_default=1 OR (SELECT "
      "count(*) FROM dimensions WHERE kind='branch' AND archived=0)=1) ORDER BY is_default DESC "
      "LIMIT 1",
      {}));
  if (found.empty()) return std::nullopt;
  return found.front();
}

}  // namespace

core::Status check_dimension_ids(BooksContext& books, const core::Dims& dims) {
  TAVORO_TRY(check_kind(books, dims.branch, "branch"));
  TAVORO_TRY(check_kind(books, dims.department, "department"));
  return check_kind(books, dims.project, "project");
}

core::Status check_branch_in_scope(const BooksContext& books,
                                   const std::optional<std::string>& branch) {
  if (branch_in_scope(books, branch)) return {};
  return std::unexpected(core::branch_forbidden());
}

core::Result<std::optional<std::string>> DocumentBranchDefault::get(BooksContext& books) {
  // The outer optional says whether the lookup has run, the inner one what it found, so a lookup
  // that found no branch is not run again. A failed one returns before found_ is set, and the next
  // call tries again.
  if (!found_) {
    const auto scope = session_branch_scope(books);
    if (scope) {
      found_ = TAVORO_TRY(scoped_branch(books, *scope));
    } else {
      found_ = TAVORO_TRY(unscoped_branch(books));
    }
  }
  return *found_;
}

core::Result<core::Dims> resolve_document_dimensions(BooksContext& books, core::Dims dims,
                                                     DocumentBranchDefault& fallback) {
  TAVORO_TRY(check_dimension_ids(books, dims));
  // Filled before the scope check, so the default is held to the same rule as a given branch, and
  // a restricted member for whom none was found is refused.
  if (!dims.branch) dims.branch = TAVORO_TRY(fallback.get(books));
  TAVORO_TRY(check_branch_in_scope(books, dims.branch));
  return dims;
}

core::Result<core::Dims> resolve_document_dimensions(BooksContext& books, core::Dims dims) {
  // Lives for this call alone; sharing one lookup between several lines takes the other overload,
  // with a fallback the caller keeps.
  DocumentBranchDefault fallback;
  return resolve_document_dimensions(books, std::move(dims), fallback);
}

}  // namespace tavoro::db
