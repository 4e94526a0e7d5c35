// Writing one row of leave_types, shared by the save and the seeding so the
// two cannot drift apart column by column.
#pragma once

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/leave_types/leave_types.hpp"

namespace tavoro::db {

enum class LeaveTypeRowConflict { Update, Keep };

// Every column from the type, whose id is set; an absent carry-over or expiry
// is NULL. On an existing id, Update rewrites every column but the id and the
// pack key (which are written once); Keep leaves the row as it is.
core::Status put_leave_type_row(BooksContext& books, const LeaveTypeInput& row,
                                LeaveTypeRowConflict conflict);

}  // namespace tavoro::db
