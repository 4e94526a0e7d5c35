// Export and import of a whole book.
#include "db/host/book_transfer.hpp"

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

namespace tavoro::db {
namespace {

// SQLite keeps its file format write and read versions in these header bytes; 1 means a rollback
// journal and 2 means WAL.
constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr char kRollbackJournalVersion = 1;
// MAX over an empty outbox is NULL, which COALESCE turns into 0, so the result is 1; with a
// highest txn of 7 it is 8.
constexpr std::string_view kNextTxn = "SELECT COALESCE(MAX(txn),0)+1 FROM sync_outbox";
constexpr std::string_view kSetTxn = "UPDATE tavoro_sync_context SET txn=? WHERE singleton=1";

core::Status replace_with_file(BooksContext& book, std::string_view file, std::int64_t now_ms) {
  // The file is proven into a separate connection first; a failure returns before the open book is
  // replaced.
  Connection copy = TAVORO_TRY(prove_book_file(book, file, now_ms));
  return replace_main_database(book.connection, copy);
}

// The imported content starts a device chain of its own, its sync clock as its
// settings say, and its next write after its outbox's last.
core::Status restart_device_state(BooksContext& book) {
  const std::string device = TAVORO_TRY(new_id(book));
  // Overwrites the device id that came with the imported content.
  TAVORO_TRY(set_meta_value(book, kReconDeviceKey, device));
  // Read after the replacement, so this is the state the imported content carries.
  const std::optional<SyncState> state = TAVORO_TRY(read_sync_state(book));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(book));
  TAVORO_TRY(enable_sync_clock(book.connection, state, now_ms));
  const SqlValue next = TAVORO_TRY(query_scalar(book.connection, kNextTxn));
  if (!std::holds_alternative<std::int64_t>(next)) return std::unexpected(core::storage_error());
  TAVORO_TRY(sql_execute(book.connection, kSetTxn, {next}));
  return {};
}

}  // namespace

core::Result<std::string> export_database(BooksContext& book) {
  TAVORO_TRY(allow_writes(book));
  const auto too_large = [] {
    return std::unexpected(core::invalid_input(kBooksTooLargeToExport));
  };
  // Known before SQLite copies anything.
  const std::int64_t bytes = TAVORO_TRY(main_database_bytes(book.connection));
  // The limit is cast to the signed type so that the comparison does not mix signs.
  if (bytes > static_cast<std::int64_t>(kMaxBookFileBytes)) {
    return too_large();
  }
  std::string image = TAVORO_TRY(serialize_main_database(book.connection));
  // The limit is tested again on the real image, since the earlier figure was only measured
  // beforehand.
  if (image.size() > kMaxBookFileBytes) return too_large();
  if (image.size() < kMinBookFileBytes) return std::unexpected(core::invalid_database());
  // Only the returned copy is marked; the open book keeps its own journal mode.
  image[kWriteVersionOffset] = kRollbackJournalVersion;
  image[kReadVersionOffset] = kRollbackJournalVersion;
  return image;
}

core::Status import_database(BooksContext& book, std::string_view file) {
  TAVORO_TRY(install_sync_triggers_once(book));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(book));
  if (auto replaced = replace_with_file(book, file, now_ms); !replaced) {
    // A refused import proves nothing about the old content, so a book whose check is still
    // pending is left read-only.
    if (book.integrity_check_pending) {
      TAVORO_TRY(sql_execute_batch(book.connection, "PRAGMA query_only=ON"));
    }
    return replaced;
  }
  book.integrity_check_pending = false;
  // The content is already replaced here, so an error from this step does not bring the old book
  // back.
  return restart_device_state(book);
}

}  // namespace tavoro::db
