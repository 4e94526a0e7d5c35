// What the module switches and the documents use of approvals: the grant
// check, the settling of open submissions when the approvals module goes off,
// and submitting a document or withdrawing its submission inside the caller's
// write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

struct BooksContext;

// Passes when no member session is set (the device owner acts); otherwise the
// session's permissions must hold the name exactly, else HR_FORBIDDEN.
core::Status require_permission(BooksContext& ctx, std::string_view permission);

// Withdraws every live submission, approved ones too, and closes those no
// handler can load (audited approval.unavailable), before approvals is switched
// off. Runs inside the caller's write.
core::Status settle_open_approval_submissions(BooksContext& ctx);

// Submits the document of `kind` for approval with the amount and branch the
// caller priced it at; the kind's hook receives the resulting status.
core::Status submit_for_approval(BooksContext& ctx, std::string_view kind,
                                 std::string_view document_id, core::Amount amount,
                                 const std::optional<std::string>& branch);

// Withdraws the document's pending submission, when it has one, inside the
// caller's write; an approved submission stays.
core::Status withdraw_approval_submission(BooksContext& ctx, std::string_view kind,
                                          std::string_view document_id);

}  // namespace tavoro::db
