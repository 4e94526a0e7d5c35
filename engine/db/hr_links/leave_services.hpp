// What the module switches use of leave: seeding the pack's leave types and the
// leave and overtime approval policies once leave is switched on. The leave
// types live in HR, above the books that switch modules, so HR installs the
// seeding here as its methods are bound.
#pragma once

#include "core/error.hpp"

namespace tavoro::db {

struct BooksContext;

using LeaveTypeSeeder = core::Status (*)(BooksContext& books);

// HR's seeding; a book served without HR's methods has nothing to seed.
void install_leave_type_seeder(LeaveTypeSeeder seeder);

// Inserts the pack's missing leave types and, in a book that had none, the two
// default approval policies. Runs inside the caller's write; nothing when no
// seeder is installed.
core::Status seed_leave_types(BooksContext& ctx);

}  // namespace tavoro::db
