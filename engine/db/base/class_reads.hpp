// Whether a caller's grants read facts of some field classes: the one rule the
// audit log's reader and every masked reply apply.
#pragma once

#include "db/base/audit_action.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// True for the device owner, and for a member holding the read grant of every
// class of the set (none for an open set). A record mark reads as no class.
bool caller_reads_classes(const BooksContext& books, FieldClasses classes);

}  // namespace tavoro::db
