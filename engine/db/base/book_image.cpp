// Serializing a book and copying one over another.
#include "db/base/book_image.hpp"

#include <sqlite3.h>

#include <memory>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Anything but a non-negative integer is a storage error, so main_database_bytes does not multiply
// a negative count.
Result<std::int64_t> pragma_integer(Connection& connection, std::string_view sql) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr || *number < 0) return std::unexpected(core::storage_error());
  return *number;
}

std::string copy_image(const unsigned char* image, sqlite3_int64 size) {
  return std::string(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
}

struct BackupDeleter {
  void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

Status backup_all_pages(Connection& target, Connection& source) {
  std::unique_ptr<sqlite3_backup, BackupDeleter> backup(
      sqlite3_backup_init(target.handle(), "main", source.handle(), "main"));
  // SQLite leaves the error of a failed init on the destination connection, so it is read from
  // target.
  if (!backup) return std::unexpected(last_sqlite_error(target.handle()));
  // A page count of -1 copies all remaining pages in one step; only SQLITE_DONE means the copy is
  // complete.
  const int stepped = sqlite3_backup_step(backup.get(), -1);
  if (stepped != SQLITE_DONE) {
    // Finishing an unfinished backup rolls back its write on the target.
    backup.reset();
    const bool unfinished =
        stepped == SQLITE_OK || stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED;
    return std::unexpected(unfinished ? core::storage_error() : core::sqlite_error(stepped));
  }
  // release() keeps the deleter from finishing the backup a second time, and the direct call lets
  // its result be checked.
  const int finished = sqlite3_backup_finish(backup.release());
  if (finished != SQLITE_OK) return std::unexpected(core::sqlite_error(finished));
  return {};
}

}  // namespace

Result<std::int64_t> main_database_bytes(Connection& connection) {
  const std::int64_t pages = TAVORO_TRY(pragma_integer(connection, "PRAGMA main.page_count"));
  const std::int64_t page_bytes = TAVORO_TRY(pragma_integer(connection, "PRAGMA main.page_size"));
  return pages * page_bytes;
}

Result<std::string> serialize_main_database(Connection& connection) {
  sqlite3_int64 size = 0;
  // With NOCOPY SQLite keeps ownership of the memory, so the bytes are copied at once and the
  // pointer is not freed. Null means there is no such image to share, and the call below has
  // SQLite build one.
  if (const unsigned char* shared =
          sqlite3_serialize(connection.handle(), "main", &size, SQLITE_SERIALIZE_NOCOPY)) {
    return copy_image(shared, size);
  }
  unsigned char* copied = sqlite3_serialize(connection.handle(), "main", &size, 0);
  if (copied == nullptr) return std::unexpected(core::storage_error());
  // This buffer belongs to the caller and goes back through sqlite3_free, also when making the
  // string throws.
  const std::unique_ptr<unsigned char, decltype(&sqlite3_free)> owned(copied, sqlite3_free);
  return copy_image(copied, size);
}

Status replace_main_database(Connection& target, Connection& source) {
  const SqlValue target_page = TAVORO_TRY(query_scalar(target, "PRAGMA main.page_size"));
  const SqlValue source_page = TAVORO_TRY(query_scalar(source, "PRAGMA main.page_size"));
  const SqlValue journal = TAVORO_TRY(query_scalar(target, "PRAGMA main.journal_mode"));
  // Equal page sizes, or a target outside WAL, need no change of journal mode and are copied
  // directly.
  if (target_page == source_page || journal != SqlValue{std::string("wal")}) {
    return backup_all_pages(target, source);
  }
  TAVORO_TRY(sql_execute_batch(target, "PRAGMA main.journal_mode=DELETE"));
  // The copy's status is held back rather than returned at once, so WAL is asked for again even
  // after a failed copy. If both steps fail, the copy's error is the one reported.
  const Status copied = backup_all_pages(target, source);
  const Status restored = sql_execute_batch(target, "PRAGMA main.journal_mode=WAL");
  TAVORO_TRY(copied);
  return restored;
}

}  // namespace tavoro::db
