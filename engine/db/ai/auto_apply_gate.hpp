// Whether a change may apply without a person's tap, as the change record
// shows it and as an automatic apply must find it.
#pragma once

#include "changes/plan_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// True only when the owner's automatic apply decision for the acting person
// says automatic; the decision's errors are returned as they are.
core::Result<bool> change_applies_without_tap(BooksContext& books, const changes::Plan& plan);

}  // namespace tavoro::db
