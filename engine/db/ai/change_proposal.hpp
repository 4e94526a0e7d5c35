// Proposing a change: the assistant's operations planned into engine steps,
// checked against what the person typed, previewed in a write that is rolled
// back, hashed and stored as proposed. Nothing in the books changes until the
// change is applied. One proposal per tool call: the same call sent again
// answers the change it already made.
#pragma once

#include <span>

#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kCallHasOtherProposal =
    "This call already has a different proposal.";

// Inside the caller's write: the change of the request's call when it made one
// with an equal request (CONFLICT when the request differs, NOT_FOUND when the
// call is another person's), else the new proposed change.
core::Result<changes::AiChangeRecord> propose_ai_change(BooksContext& books,
                                                        const PlannerCalls& calls,
                                                        changes::AiChangeSave request);

// The body of aiChangeSave: argument 1 the AiChangeSave object; the limits,
// then the proposal in one write transaction; the reply is the change record.
core::Result<core::Json> ai_change_save_command(BooksContext& books, const PlannerCalls& calls,
                                                std::span<const core::Json> args);

}  // namespace tavoro::db
