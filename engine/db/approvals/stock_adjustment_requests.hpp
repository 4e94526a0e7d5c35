// What stock asks of approvals when a policy holds a stock adjustment: storing
// the movement as asked, with its submission for approval.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Stores the movement input of the item (`input`, as asked) for `amount`, the
// value at stake, at `branch` and submits it for approval, inside the caller's
// write, answering the held-for-approval reply (the request id followed by its
// approval state).
core::Result<core::Json> store_stock_adjustment_request(BooksContext& books,
                                                        std::string_view item_id,
                                                        const core::Json& input,
                                                        core::Amount amount,
                                                        const std::optional<std::string>& branch);

}  // namespace tavoro::db
