// The branch, department and project a document or journal line carries: each
// given id must be a dimension of its own kind, a missing branch is filled from
// the branches the acting member works in, and a restricted member may only use
// a branch of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kChooseDimensions =
    "Choose each branch, department and project from its own list";

// INVALID_INPUT kChooseDimensions when a given id is not a dimension of its
// kind (archived ones are accepted).
core::Status check_dimension_ids(BooksContext& books, const core::Dims& dims);

// BRANCH_FORBIDDEN when the acting member works in some branches only and the
// branch is missing or not one of them.
core::Status check_branch_in_scope(const BooksContext& books,
                                   const std::optional<std::string>& branch);

// The branch a document without one takes, found once per document: the
// default branch when the acting member may use it; otherwise, for a member
// limited to some branches, the first unarchived one of them by code and id,
// and for anyone else the only unarchived branch of the book. None when there
// is no such branch.
class DocumentBranchDefault {
 public:
  core::Result<std::optional<std::string>> get(BooksContext& books);

 private:
  std::optional<std::optional<std::string>> found_;
};

// check_dimension_ids, a missing branch from `fallback`, then the branch scope;
// the dimensions completed.
core::Result<core::Dims> resolve_document_dimensions(BooksContext& books, core::Dims dims,
                                                     DocumentBranchDefault& fallback);
core::Result<core::Dims> resolve_document_dimensions(BooksContext& books, core::Dims dims);

}  // namespace tavoro::db
