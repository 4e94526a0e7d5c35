// What the credit notes ask of approvals when a policy holds one: storing the
// request as asked, with its submission for approval.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Stores the credit note's input (`fiscal`: the eTIMS queue's input, else the
// books' own credit note input) for `total` at `branch` and submits it for
// approval, inside the caller's write, answering the held-for-approval reply
// (the request id followed by its approval state).
core::Result<core::Json> store_credit_note_request(BooksContext& books, bool fiscal,
                                                   std::string_view invoice_id,
                                                   const core::Json& input, core::Amount total,
                                                   const std::optional<std::string>& branch);

}  // namespace tavoro::db
