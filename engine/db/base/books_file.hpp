// Opening a book file the way every host does: created when missing,
// configured, proven (or given its schema when empty) before anything can write
// to it, then given its journal and wrapped in a books context with its sync
// context. The limits of a whole book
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

// How the book keeps its journal. The desktop has shared memory between
// connections and takes WAL; the browser has none, so it takes WAL with the
// index in the connection's heap (no other connection can ever open the file
// meanwhile) or a rollback journal.
enum class BookJournal : std::uint8_t {
  Wal,
  WalExclusive,
  Truncate,
};

// When the integrity check (quick_check and foreign keys) runs: during the open,
// or later, when the host asks for it or at the first write, whichever comes
// first (BooksContext::integrity_check_pending, the connection query-only
// meanwhile). A browser host defers it so that a large book opens at once.
enum class IntegrityCheck : std::uint8_t {
  AtOpen,
  Deferred,
};

struct BooksFileOptions {
  BookJournal journal = BookJournal::Wal;
  IntegrityCheck integrity = IntegrityCheck::AtOpen;
};

core::Result<BooksContext> open_books_file(const std::string& path, HostClock clock,
                                           HostIdSource ids, BooksFileOptions options = {});

}  // namespace tavoro::db
