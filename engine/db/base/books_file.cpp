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
// A rollback journal keeps FULL: with NORMAL a power cut in the middle of a
// commit can leave the book damaged. The connection's temporary tables (the
// write context every write updates) stay in memory rather than in a temporary
// file. A page cache of 64 MiB (SQLite's own default is 2 MiB) keeps the indexes
// of a book of a million lines in memory between calls, instead of reading them
// again on every report.
// A shared WAL is never checkpointed by the books connection: a posting that did
// would pay for copying the log back and two syncs, so the host checkpoints on a
// connection of its own (wal_checkpoint.hpp); a log it empties is cut back to its
// bound on disk. A WAL held exclusively has no second connection to do that, so
// it keeps SQLite's own checkpoints.
constexpr std::string_view kWalPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; "
    "PRAGMA journal_size_limit=16777216;";
constexpr std::string_view kWalExclusivePragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
constexpr std::string_view kTruncatePragmas =
    "PRAGMA journal_mode=TRUNCATE; PRAGMA synchronous=FULL;";
constexpr std::string_view kCachePragmas = "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536;";
// Asked before anything reads the file: a book left in WAL mode can only be
// read without shared memory once the connection holds the file exclusively.
constexpr std::string_view kExclusiveLocking = "PRAGMA locking_mode=EXCLUSIVE;";
constexpr std::string_view kQueryOnly = "PRAGMA query_only=ON";

std::string_view journal_pragmas(BookJournal journal) {
  switch (journal) {
    case BookJournal::Wal:
      return kWalPragmas;
    case BookJournal::WalExclusive:
      return kWalExclusivePragmas;
    case BookJournal::Truncate:
      return kTruncatePragmas;
  }
  return kWalPragmas;
}

}  // namespace

core::Result<BooksContext> open_books_file(const std::string& path, HostClock clock,
                                           HostIdSource ids, BooksFileOptions options) {
  Connection opened = TAVORO_TRY(Connection::open_file(path));
  if (options.journal == BookJournal::WalExclusive) {
    TAVORO_TRY(sql_execute_batch(opened, kExclusiveLocking));
  }
  Connection connection = TAVORO_TRY(configure_books_connection(std::move(opened)));
  // The file is proven before its journal mode is asked for: that pragma
  // rewrites the header, and a file that is not a book must be left exactly as
  // it was.
  const bool check_now = options.integrity == IntegrityCheck::AtOpen;
  TAVORO_TRY(prepare_books_database(connection, check_now));
  TAVORO_TRY(sql_execute_batch(connection, journal_pragmas(options.journal)));
  TAVORO_TRY(sql_execute_batch(connection, kCachePragmas));
  BooksContext books(std::move(connection), std::move(clock), std::move(ids));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(books));
  TAVORO_TRY(init_sync_context(books.connection, now_ms));
  if (!check_now) {
    TAVORO_TRY(sql_execute_batch(books.connection, kQueryOnly));
    books.integrity_check_pending = true;
  }
  return books;
}

}  // namespace tavoro::db
