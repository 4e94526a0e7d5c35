// The assistant's today: the date of the host clock's instant in the time zone
// the assistant's book context names, so that the dates it proposes, undoes
// and reports as-at agree with the book it shows the assistant.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// YYYY-MM-DD. MISSING_VALUE "Provide timeZone." when the book context has no
// zone; an unknown zone fails "Choose a valid book time zone.".
core::Result<std::string> ai_today(BooksContext& books, const AiEngineCall& call);

}  // namespace tavoro::db
