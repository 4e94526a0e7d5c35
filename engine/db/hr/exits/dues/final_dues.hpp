// The final dues of a leaver: what the business owes on the last day, what it
// may recover, the rates behind the figures and the warnings a person must
// review. Worked out from the books as they stand; it writes nothing, so a
// preview and the figures frozen at submission come from the same place.
#pragma once

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct ExitInput;
struct FinalDues;

// The dues of the exit the input describes, on its last day. The input is
// checked first; the first failure ends it and no partial figures come back.
core::Result<FinalDues> compute_final_dues(BooksContext& books, const ExitInput& input);

}  // namespace tavoro::db
