// A checkpoint round on the host's second connection.
#include "db/base/wal_checkpoint.hpp"

#include <sqlite3.h>

#include <string>
#include <utility>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<WalCheckpointer> WalCheckpointer::open_beside(const BooksContext& books,
                                                           std::int64_t bound_bytes) {
  const char* file = sqlite3_db_filename(books.connection.handle(), "main");
  if (file == nullptr || *file == '\0') return std::unexpected(core::storage_error());
  Connection connection = TAVORO_TRY(Connection::open_file(file));
  // Never waiting is what makes the truncating checkpoint wait for a quiet
  // moment instead of holding the books connection up.
  sqlite3_busy_timeout(connection.handle(), 0);
  // Asking the mode opens the log on this connection too; until then a
  // checkpoint would find no log to copy.
  const SqlValue mode = TAVORO_TRY(query_scalar(connection, "PRAGMA journal_mode"));
  const auto* name = std::get_if<std::string>(&mode);
  if (name == nullptr || *name != "wal") return std::unexpected(core::storage_error());
  const SqlValue page_size = TAVORO_TRY(query_scalar(connection, "PRAGMA page_size"));
  const auto* bytes = std::get_if<std::int64_t>(&page_size);
  if (bytes == nullptr || *bytes <= 0) return std::unexpected(core::storage_error());
  return WalCheckpointer(std::move(connection), bound_bytes / *bytes);
}

WalCheckpointer::WalCheckpointer(Connection connection, std::int64_t bound_frames)
    : connection_(std::move(connection)), bound_frames_(bound_frames) {}

core::Result<CheckpointRound> WalCheckpointer::run_round() {
  int log = 0;
  int copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                     &copied);
  CheckpointRound round;
  if (rc == SQLITE_OK && log > bound_frames_) {
    rc = sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log,
                                   &copied);
    round.emptied = rc == SQLITE_OK;
  }
  // Busy is another connection at work, which a later round waits out.
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
    return std::unexpected(core::sqlite_error(rc));
  }
  round.log_frames = log;
  round.copied_frames = copied;
  return round;
}

}  // namespace tavoro::db
