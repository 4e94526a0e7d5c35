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
inline constexpr std::string_view kDimensionsFixed =
    "This document's branch, department and project can't be changed";

// INVALID_INPUT kChooseDimensions when a given id is not a dimension of its
// kind (archived ones are accepted).
core::Status check_dimension_ids(BooksContext& books, const core::Dims& dims);

// The one road by which a row's dimensions change outside its document's own
// write, for the tables whose rows carry them there: recurring_invoices,
// employees, payroll_lines and exits. Another table is INVALID_INPUT
// kDimensionsFixed; an id not a dimension of its kind, kChooseDimensions
// (archived ones pass). No default branch is filled in and no branch scope is
// checked: the callers do that where they need it. An id of no row changes
// nothing. Runs in the caller's write and audits nothing of its own.
core::Status set_record_dims(BooksContext& books, std::string_view table,
                             std::string_view record_id, const core::Dims& dims);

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
