// What the credit notes ask of approvals when a policy holds one: storing the
// request as asked, with its submission for approval. Requests have not landed,
// and no policy can apply until they do.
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
// approval, inside the caller's write, answering the held-for-approval reply.
// Reached only when find_approval_policy names a policy; until requests land
// nothing can be stored: APPROVAL_UNREGISTERED, and nothing is written.
core::Result<core::Json> store_credit_note_request(BooksContext& books, bool fiscal,
                                                   std::string_view invoice_id,
                                                   const core::Json& input, core::Amount total,
                                                   const std::optional<std::string>& branch);

}  // namespace tavoro::db
