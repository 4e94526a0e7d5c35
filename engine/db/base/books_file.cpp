// The open sequence of a book file.
#include "db/base/books_file.hpp"

#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/base/book_open.hpp"
#include "db/base/connection.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// WAL lets readers of the file go on while a write is open; with WAL, NORMAL
// never corrupts the book, and a power cut can lose only the latest commits.
// The connection's temporary tables (the write context every write updates)
// stay in memory rather than in a temporary file. A page cache of 64 MiB
// (SQLite's own default is 2 MiB) keeps the indexes of a book of a million
// lines in memory between calls, instead of reading them again on every report.
// The connection never checkpoints: a posting that did would pay for copying the
// log back and two syncs, so the host checkpoints on a connection of its own
// (wal_checkpoint.hpp); a log it empties is cut back to its bound on disk.
constexpr std::string_view kFilePragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; "
    "PRAGMA cache_size=-65536; PRAGMA wal_autocheckpoint=0; "
    "PRAGMA journal_size_limit=16777216;";

}  // namespace

core::Result<BooksContext> open_books_file(const std::string& path, HostClock clock,
                                           HostIdSource ids) {
  Connection opened = TAVORO_TRY(Connection::open_file(path));
  Connection connection = TAVORO_TRY(configure_books_connection(std::move(opened)));
  // The file is proven before WAL mode is asked for: that pragma rewrites the
  // header, and a file that is not a book must be left exactly as it was.
  TAVORO_TRY(prepare_books_database(connection));
  TAVORO_TRY(sql_execute_batch(connection, kFilePragmas));
  BooksContext books(std::move(connection), std::move(clock), std::move(ids));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(books));
  TAVORO_TRY(init_sync_context(books.connection, now_ms));
  return books;
}

}  // namespace tavoro::db
