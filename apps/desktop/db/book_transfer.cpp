// Export and import of a whole book.
#include "desktop/db/book_transfer.hpp"

#include <variant>

#include "core/result.hpp"
#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_file.hpp"
#include "db/base/connection.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/book_proof.hpp"
#include "db/books/company/company.hpp"
#include "desktop/db/books_request.hpp"

namespace tavoro::desktop {
namespace {

using db::SqlValue;

// Bytes 18 and 19 of the SQLite file header hold the write and read format versions: 1 means
// rollback journal, 2 means write-ahead log.
constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr char kRollbackJournalVersion = 1;
// An empty outbox gives 0+1 = 1; one whose highest txn is 41 gives 42.
constexpr std::string_view kNextTxn = "SELECT COALESCE(MAX(txn),0)+1 FROM sync_outbox";
constexpr std::string_view kSetTxn = "UPDATE tavoro_sync_context SET txn=? WHERE singleton=1";

// The file is proved on a connection of its own first, so one that fails the proof returns here
// before the open book's content is replaced.
core::Status replace_with_file(db::BooksContext& book, std::string_view file, std::int64_t now_ms) {
  db::Connection copy = TAVORO_TRY(db::prove_book_file(book, file, now_ms));
  return db::replace_main_database(book.connection, copy);
}

// The imported content starts a device chain of its own, its sync clock as its
// settings say, and its next write after its outbox's last.
core::Status restart_device_state(db::BooksContext& book) {
  // A fresh id, since the id inside the file belongs to the device that exported it and two
  // devices must not extend the same chain.
  const std::string device = TAVORO_TRY(db::new_id(book));
  TAVORO_TRY(db::set_meta_value(book, db::kReconDeviceKey, device));
  // Read after the replacement, so this is the sync state of the imported content, not of the book
  // that was open before.
  const std::optional<db::SyncState> state = TAVORO_TRY(db::read_sync_state(book));
  const std::int64_t now_ms = TAVORO_TRY(db::clock_now_ms(book));
  TAVORO_TRY(db::enable_sync_clock(book.connection, state, now_ms));
  const SqlValue next = TAVORO_TRY(db::query_scalar(book.connection, kNextTxn));
  // SQLite columns can hold values of other types, so a result that is not an integer is refused
  // rather than stored as the next txn.
  if (!std::holds_alternative<std::int64_t>(next)) return std::unexpected(core::storage_error());
  TAVORO_TRY(db::sql_execute(book.connection, kSetTxn, {next}));
  return {};
}

}  // namespace

core::Result<std::string> export_database(db::BooksContext& book) {
  TAVORO_TRY(db::allow_writes(book));
  const auto too_large = [] {
    return std::unexpected(core::invalid_input(kBooksTooLargeToExport));
  };
  // Known before SQLite copies anything.
  const std::int64_t bytes = TAVORO_TRY(db::main_database_bytes(book.connection));
  if (bytes > static_cast<std::int64_t>(kMaxDatabaseFileBytes)) {
    return too_large();
  }
  std::string image = TAVORO_TRY(db::serialize_main_database(book.connection));
  // The image itself is measured again, as the first check only saw the size reported before the
  // copy.
  if (image.size() > kMaxDatabaseFileBytes) return too_large();
  if (image.size() < kMinDatabaseFileBytes) return std::unexpected(core::invalid_database());
  // The image travels without a log beside it, and SQLite cannot open an in-memory image marked
  // for WAL. Only the copy is patched; the open book keeps its mode. The minimum size check has to
  // come first because indexing does not check bounds.
  image[kWriteVersionOffset] = kRollbackJournalVersion;
  image[kReadVersionOffset] = kRollbackJournalVersion;
  return image;
}

core::Status import_database(db::BooksContext& book, std::string_view file) {
  TAVORO_TRY(db::install_sync_triggers_once(book));
  const std::int64_t now_ms = TAVORO_TRY(db::clock_now_ms(book));
  if (auto replaced = replace_with_file(book, file, now_ms); !replaced) {
    if (book.integrity_check_pending) {
      TAVORO_TRY(db::sql_execute_batch(book.connection, "PRAGMA query_only=ON"));
    }
    return replaced;
  }
  // The pending check was for the content just replaced; the new content was proved before it went
  // in.
  book.integrity_check_pending = false;
  return restart_device_state(book);
}

}  // namespace tavoro::desktop
