// What the module switches use of approvals: the approvals grant check, and the
// settling of open approval submissions when the approvals module goes off. The
// approvals layer (policies, submissions, decisions) has not landed; until it
// does a book holds no submissions, so there is nothing to settle.
#pragma once

#include <string_view>

#include "core/error.hpp"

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

}  // namespace tavoro::db
