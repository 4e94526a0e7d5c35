// The bodies that write the group rows, each run inside its caller's write
// transaction with its one audit event.
#pragma once

#include <optional>
#include <string>

#include "core/consolidation.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/group/group_records.hpp"

namespace tavoro::db {

core::Status save_group_setup(BooksContext& books, const core::GroupSetup& setup);
core::Status save_rate_set(BooksContext& books, const GroupRateSet& set);
core::Status store_locked_consolidation(BooksContext& books, const Consolidation& consolidation,
                                        const GroupLock& lock);
core::Status clear_group_lock(BooksContext& books, const GroupLock& lock);
// The signed-in member's name; none on the desktop, where the device owner acts.
std::optional<std::string> signed_in_name(const BooksContext& books);

}  // namespace tavoro::db
