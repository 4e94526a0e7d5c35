// Undoing applied changes is itself a change: the reversal of one change, or of
// every applied change of a conversation's turn, is planned, previewed and
// stored as a proposal the person applies or rejects like any other. Applying
// it turns the changes it reversed from applied to undone.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "changes/plan_record.hpp"
#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kUndoTurnTooLarge =
    "Undo this turn in smaller groups of changes.";
inline constexpr std::string_view kNoAppliedTurnChanges =
    "No applied changes were found for this turn.";

// One plan reversing the changes in the order given (at least one), each as
// plan_change_reversal plans it, previewed as a whole: the first change's
// preview with the others' steps, checks, classes, notes and taint added. Made
// again by the apply of an undo change, so the same books give the same plan.
core::Result<changes::Plan> plan_turn_undo(BooksContext& books, const AiEngineCalls& calls,
                                           std::span<const std::string> change_ids);

// The undo change of the acting person's applied change: the one already
// proposed, stale, failed or applied, else a new proposal whose call id is
// "undo:<id>", numbered ":2", ":3"... after earlier ones were all rejected or
// undone. Runs in the caller's write.
core::Result<changes::AiChangeRecord> propose_change_undo(BooksContext& books,
                                                          const AiEngineCalls& calls,
                                                          std::string_view change_id);

// The one undo change of a turn (call id "undo-turn:<turn>"), whatever became
// of it, else a new proposal reversing the turn's applied changes newest first.
// Runs in the caller's write.
core::Result<changes::AiChangeRecord> propose_turn_undo(BooksContext& books,
                                                        const AiEngineCalls& calls,
                                                        std::string_view turn_id);

// The bodies of aiChangeUndo (the change id) and aiTurnUndo (the turn id, at
// most 256 bytes): the proposal in a write transaction, answered as the change
// record.
core::Result<core::Json> ai_change_undo_method(BooksContext& books, const AiEngineCalls& calls,
                                               std::span<const core::Json> args);
core::Result<core::Json> ai_turn_undo_method(BooksContext& books, const AiEngineCalls& calls,
                                             std::span<const core::Json> args);

}  // namespace tavoro::db
