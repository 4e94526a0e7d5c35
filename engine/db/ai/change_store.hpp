// The assistant's changes as the books keep them: one row of ai_changesets per
// change, owned by the person the assistant acted for. Loading a change reads
// its stored request and plan back; a failed check at apply marks it failed.
#pragma once

#include <string_view>

#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kChangeNotFound = "Change not found.";

// The user's stored change: NOT_FOUND "Change not found." for an unknown id or
// another user's change; STORAGE_ERROR when its `record` column is missing or
// no longer reads back (a damaged book, not a bad request).
core::Result<changes::StoredChange> load_stored_change(BooksContext& books,
                                                       std::string_view change_id,
                                                       std::string_view user_id);

// Marks the acting person's change failed if it is still proposed or stale,
// in a write transaction nested in the caller's; any other change (applied,
// another person's, unknown) stays as it is and the call still succeeds.
// `marked` is set once the update has run.
core::Status mark_change_failed(BooksContext& books, std::string_view change_id, bool& marked);

}  // namespace tavoro::db
