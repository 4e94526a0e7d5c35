// Opening a book file the way the desktop's books host does: created when
// missing, configured, proven (or given its schema when empty) before anything
// can write to it, then put in WAL mode and wrapped in a books context with its
// sync context. The limits of a whole book
// brought in as one file are here too; its proof is the books' (book_proof.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

// The header every SQLite database file begins with: the text and one zero byte.
inline constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
// A whole-book file: at least SQLite's own header, at most 50 MiB.
inline constexpr std::size_t kMinBookFileBytes = 100;
inline constexpr std::size_t kMaxBookFileBytes = 52'428'800;
inline constexpr std::size_t kMaxCompanyCreatedAtBytes = 64;

core::Result<BooksContext> open_books_file(const std::string& path, HostClock clock,
                                           HostIdSource ids);

}  // namespace tavoro::db
