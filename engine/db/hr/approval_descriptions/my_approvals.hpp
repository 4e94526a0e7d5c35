// The documents a person is named to decide, listed and decided by that person
// from their own space, without the approver grant the approvals screens need.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Those waiting on the acting person, in the order they were submitted, each
// with the line its named approver reads.
core::Result<std::vector<ApprovalState>> my_approvals(BooksContext& books);

// Records the acting person's decision on a document waiting on them; one not
// waiting on them (their own request included) is NOT_FOUND "Approval not
// found", like one never submitted. A people document needs the person to be
// linked to an employee whose employment has not ended.
core::Result<ApprovalState> decide_my_approval(BooksContext& books, std::string_view kind,
                                               std::string_view document_id, bool approve,
                                               const std::optional<std::string>& note);

}  // namespace tavoro::db
