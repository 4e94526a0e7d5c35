// A person opens the exact file a change produces (aiChangeFile): before the
// change is approved, the file its preview computed; once applied, the file
// its step produced. Only a person reviews files: the assistant's gate refuses
// the method. Reviewing writes nothing, neither a payment nor a filing.
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Arguments: the change id, the preview hash the person has open, the step's
// position. The reply is the step's file as a JSON value, or null when the run
// left none at that position.
core::Result<core::Json> ai_change_file(BooksContext& books, const PlannerCalls& calls,
                                        std::span<const core::Json> args);

}  // namespace tavoro::db
