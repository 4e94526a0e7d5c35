// What the month-end close needs of bank reconciliation while it has not
// landed: whether a signed reconciliation still matches its snapshot.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// get_reconciliation's changedSinceSignOff for one reconciliation. No
// reconciliation can be signed off before the bank matching lands, so none has
// changed since: false.
core::Result<bool> reconciliation_changed_since_sign_off(BooksContext& books,
                                                         std::string_view reconciliation_id);

}  // namespace tavoro::db
