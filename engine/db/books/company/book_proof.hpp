// The proof of a whole book brought in as one file (an import), which every host
// runs before the file's content may replace the open book's.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

// The file as a new in-memory book, proven before any of it can reach `book`:
// its size and SQLite header; exactly this schema, its tables included (a file
// without tables is refused, never given a fresh schema); the integrity and
// foreign-key checks; the company record, when it has one. Its sync settings
// ("sync." meta keys) stay only when they name `book`'s own sync node, so a book
// from another device never writes changes under that device's node; its sync
// context starts at `now_ms`. A file that is not such a book is INVALID_DATABASE;
// a failure to make the in-memory copy keeps its own error. `book` is only read.
core::Result<Connection> prove_book_file(BooksContext& book, std::string_view file,
                                         std::int64_t now_ms);

}  // namespace tavoro::db
