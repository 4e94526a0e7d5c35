// The assistant's day for the person it works for (aiDailyDigest): the changes
// applied during one local day of the book's time zone, in the order they were
// decided, with how many were automatic, are undone since, or were applied
// automatically and still wait for the person's review. Reads only.
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Argument 0: the day as YYYY-MM-DD, or absent for today in the book's zone.
// Answers {date, timeZone, applied, automatic, undone, needsReview, changes}.
core::Result<core::Json> ai_daily_digest(BooksContext& books, const AiEngineCall& call,
                                         std::span<const core::Json> args);

}  // namespace tavoro::db
