// What the module switches and the documents use of approvals: the approvals
// grant check, the settling of open approval submissions when the approvals
// module goes off, and submitting a document or withdrawing its submission. The
// approvals layer (policies, submissions, decisions) has not landed; until it
// does a book holds no submissions, so there is nothing to settle or withdraw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

struct BooksContext;

// Passes when no member session is set (the device owner holds every grant);
// otherwise the session's permissions must hold the name exactly, else
// APPROVAL_FORBIDDEN.
core::Status require_permission(BooksContext& ctx, std::string_view permission);

// Withdraws every pending submission and closes those no handler can load
// (audited approval.unavailable), before approvals is switched off. Runs inside
// the caller's write. Until submissions exist: nothing to settle.
core::Status settle_open_approval_submissions(BooksContext& ctx);

// Submits the document of `kind` for approval, for the policy that
// find_approval_policy found for `amount` at `branch`. No kind has an approval
// handler until the approvals layer lands: APPROVAL_UNREGISTERED.
core::Status submit_for_approval(BooksContext& ctx, std::string_view kind,
                                 std::string_view document_id, core::Amount amount,
                                 const std::optional<std::string>& branch);

// Withdraws the document's pending submission, when it has one, inside the
// caller's write. Until submissions exist there is none to withdraw.
core::Status withdraw_approval_submission(BooksContext& ctx, std::string_view kind,
                                          std::string_view document_id);

}  // namespace tavoro::db
