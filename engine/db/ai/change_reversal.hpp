// How an applied assistant change is undone: never in place, but by a new plan
// whose steps reverse what the change's receipt says it created or altered,
// planned against the books as they are now. A record changed again since the
// apply is left alone, and everything that cannot be reversed is named to the
// person instead. Planning writes nothing: every trial run rolls back.
#pragma once

#include <string_view>

#include "changes/plan_record.hpp"
#include "core/error.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kOnlyAppliedUndone = "Only an applied change can be undone.";
inline constexpr std::string_view kUndoChangeTooLarge = "Undo these changes in smaller groups.";

// The undo plan of the acting person's applied change: the receipt's guards
// that still hold as preconditions, the reversal steps (the change's last
// operation first, each operation's own steps last first) with the dates of
// today in the books' zone, and in `irreversible` what is left out and why.
// `completed_undo` names the change once any step was planned. An unknown
// change is NOT_FOUND, one not applied CONFLICT, a damaged receipt
// STORAGE_ERROR; a guard's read error, or a trial run refused for a permission,
// the assistant's ceiling, a switched-off module or storage, fails the undo.
core::Result<changes::Plan> plan_change_reversal(BooksContext& books, const AiEngineCalls& calls,
                                                 std::string_view change_id);

}  // namespace tavoro::db
