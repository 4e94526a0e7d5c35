// What dispatch needs of the approvals layer while it has not landed: the kind
// catalogue (as far as whether a kind names a module) and the description of a
// document by its kind's approval handler, of which the branch-scope check reads
// the requester and the branch; and what the journal asks of policies and
// requests (journal_approvals.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/credit_note_requests.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct ApprovalKind {
  std::string_view kind;
  bool names_module = false;  // the six HR kinds name none
};

// One of the 15 built-in kinds, or the extension-record kind for "x." ids;
// APPROVAL_UNREGISTERED for any other text.
core::Result<ApprovalKind> approval_kind(std::string_view kind);

// What an approval handler's describe function tells of a document.
struct ApprovalDocumentScope {
  std::string requester_id;
  std::optional<std::string> branch_id;
};

// find_approval_handler followed by its describe function. No handler is
// registered until the approval documents land, so every kind answers
// APPROVAL_UNREGISTERED.
core::Result<ApprovalDocumentScope> describe_approval_document(BooksContext& books,
                                                               std::string_view kind,
                                                               std::string_view document_id);

}  // namespace tavoro::db
