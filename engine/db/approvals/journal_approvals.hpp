// What the journal asks of approvals and requests: whether a policy holds a
// manual journal, holding one for approval, and whether a request's
// fulfilment or payment posted an entry. Until policies and requests land no
// policy exists and no request owns an entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The approval policy that holds a document of `kind` for `amount` at `branch`.
// A negative amount is INVALID_INPUT "Amount cannot be negative".
struct ApprovalPolicyRef {
  std::string id;
};
core::Result<std::optional<ApprovalPolicyRef>> find_approval_policy(
    BooksContext& books, std::string_view kind, core::Amount amount,
    const std::optional<std::string>& branch);

// Stores the draft as a held journal and submits it for approval, answering the
// held journal's record. Reached only when find_approval_policy names a policy.
core::Result<core::Json> hold_journal_for_approval(BooksContext& books,
                                                   const core::JournalDraft& draft);

// Whether a request's fulfilment or payment names the entry.
core::Result<bool> entry_of_request(BooksContext& books, std::string_view entry_id);

}  // namespace tavoro::db
