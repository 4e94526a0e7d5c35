// Whole-database images of a book's connection: the main database as one byte
// image, and the replacement of a main database's whole content by another
// connection's in one step. The books host builds export and import on these.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

// Bytes the main database takes: page count times page size.
Result<std::int64_t> main_database_bytes(Connection& connection);

// The main database as one image (its bytes in a string), read without a copy
// where SQLite grants that (an in-memory database), else through SQLite's own
// copy. STORAGE_ERROR when SQLite gives none.
Result<std::string> serialize_main_database(Connection& connection);

// Copies every page of `source`'s main database over `target`'s main with the
// online backup, all pages in one step. The copy is one write transaction of
// `target`: any outcome but done rolls it back, leaving `target` as it was
// (busy, locked or pages left give STORAGE_ERROR, other failures their mapping).
// A target in WAL mode cannot change its page size, so when the sizes differ it
// takes the copy in rollback-journal mode and goes back to WAL afterwards.
Status replace_main_database(Connection& target, Connection& source);

}  // namespace tavoro::db
