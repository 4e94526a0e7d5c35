// The assistant's changes as the books keep them: one row of ai_changesets per
// change, owned by the person the assistant acted for. Every status change is
// guarded in its own statement by the status it leaves, so that a transition
// made by another writer in between is never made twice.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "changes/plan_record.hpp"
#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kChangeNotFound = "Change not found.";
// Each device keeps the assistant changes it made (a decision is never replayed
// on another copy), so on a device sharing its books a change unknown here is
// one to undo where it was made.
inline constexpr std::string_view kChangeOfAnotherDevice =
    "This change was not made on this device. Undo it on the device where it was made, from "
    "that device's assistant activity: each device keeps the assistant changes it made.";
inline constexpr std::string_view kChangeAlreadyDecided = "This change was already decided.";

// The id under which the acting person's changes are kept: the signed-in
// member's, else "device-owner".
core::Result<std::string> acting_change_user(const BooksContext& books);

// A stored status word; any other text is STORAGE_ERROR.
core::Result<changes::ChangeStatus> read_change_status(std::string_view word);

// The user's stored change: NOT_FOUND "Change not found." for an unknown id or
// another user's change; STORAGE_ERROR when its `record` column is missing or
// no longer reads back (a damaged book, not a bad request).
core::Result<changes::StoredChange> load_stored_change(BooksContext& books,
                                                       std::string_view change_id,
                                                       std::string_view user_id);

// Nothing when the change is the acting person's on this device; else why
// not: another person's change is simply not found, and one no row here holds,
// while the books are shared with other devices, was made on one of them.
core::Result<std::optional<core::EngineError>> change_missing_here(BooksContext& books,
                                                                   std::string_view change_id);

// The change a tool call already made, whoever it belongs to.
core::Result<std::optional<std::string>> change_of_call(BooksContext& books,
                                                        std::string_view call_id);

// A new proposed row of the acting person for the request, its plan and the
// changes it undoes; answers the new change's id. Runs in the caller's write.
core::Result<std::string> insert_change_row(BooksContext& books,
                                            const changes::AiChangeSave& request,
                                            const changes::Plan& plan,
                                            std::span<const std::string> undo_of);

// The change, still proposed or stale, becomes applied (automatically or by a
// person's tap) at `now`; ALREADY_APPLIED "This change was already decided."
// when another writer decided it first.
core::Status mark_change_applied(BooksContext& books, std::string_view change_id, bool automatic,
                                 std::string_view now);

// The change becomes stale, carrying the plan made again and its hash.
core::Status mark_change_stale(BooksContext& books, std::string_view change_id,
                               const changes::StoredChange& stored, std::string_view hash);

core::Status store_change_receipt(BooksContext& books, std::string_view change_id,
                                  const changes::Applied& receipt);

// Each of the changes still applied becomes undone; the others stay as they are.
core::Status mark_changes_undone(BooksContext& books, std::span<const std::string> change_ids);

// Marks the acting person's change failed if it is still proposed or stale,
// in a write transaction nested in the caller's; any other change (applied,
// another person's, unknown) stays as it is and the call still succeeds.
// `marked` is set once the update has run.
core::Status mark_change_failed(BooksContext& books, std::string_view change_id, bool& marked);

}  // namespace tavoro::db
