// The person's two small decisions on a stored change: rejecting one that was
// proposed and never applied, so that it can no longer be applied, and marking
// one the assistant applied by itself as looked at.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kOnlyOpenRejected =
    "Only a proposed or stale change can be rejected.";
inline constexpr std::string_view kReviewInPerson = "Open the change to mark it reviewed.";

// A change method's decision run in one write transaction, answered as the
// change record once it commits.
using ChangeDecisionBody =
    std::function<core::Result<changes::AiChangeRecord>(BooksContext& books)>;
core::Result<core::Json> change_record_in_write(BooksContext& books,
                                                const ChangeDecisionBody& decide);

// The acting person's proposed, stale or failed change becomes rejected, with
// the time and who decided; a rejected one is answered as it is, keeping its
// first decision; an applied or undone one is CONFLICT. Runs in the caller's
// write.
core::Result<changes::AiChangeRecord> reject_ai_change(BooksContext& books,
                                                       std::string_view change_id);

// The acting person's change no longer waits for review, whatever its status.
// Runs in the caller's write.
core::Result<changes::AiChangeRecord> mark_change_reviewed(BooksContext& books,
                                                           std::string_view change_id);

// The bodies of aiChangeReject and aiChangeReviewed: the change id, the
// decision in a write transaction, the change record. Only the person marks a
// change reviewed: through the assistant it is AI_CEILING.
core::Result<core::Json> ai_change_reject_method(BooksContext& books,
                                                 std::span<const core::Json> args);
core::Result<core::Json> ai_change_reviewed_method(BooksContext& books,
                                                   std::span<const core::Json> args);

}  // namespace tavoro::db
