// Opening a book file the way the desktop's books host does: created when
// missing, configured, in WAL mode, proven (or given its schema when empty), and
// wrapped in a books context with its sync context. Also the proof of a whole
// book brought in as one file (an import), which every host runs before the
// file's content may replace the open book's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/books_context.hpp"
#include "db/connection.hpp"

namespace tavoro::db {

// The header every SQLite database file begins with: the text and one zero byte.
inline constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
// A whole-book file: at least SQLite's own header, at most 50 MiB.
inline constexpr std::size_t kMinBookFileBytes = 100;
inline constexpr std::size_t kMaxBookFileBytes = 52'428'800;
inline constexpr std::size_t kMaxCompanyCreatedAtBytes = 64;

core::Result<BooksContext> open_books_file(const std::string& path, HostClock clock,
                                           HostIdSource ids);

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
