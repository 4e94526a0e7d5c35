// What the module switches use of leave: seeding the pack's leave types and the
// leave and overtime approval policies once leave is switched on. Leave types
// have not landed; until they do there is nothing to seed.
#pragma once

#include "core/error.hpp"

namespace tavoro::db {

struct BooksContext;

// Does nothing when the book has leave types; otherwise inserts the pack's. Runs
// inside the caller's write. Until leave types exist: nothing.
core::Status seed_leave_types(BooksContext& ctx);

}  // namespace tavoro::db
