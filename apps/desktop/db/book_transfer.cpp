// Export and import of a whole book.
#include "desktop/db/book_transfer.hpp"

#include <span>
#include <variant>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/book_image.hpp"
#include "db/book_open.hpp"
#include "db/books/company/company.hpp"
#include "db/connection.hpp"
#include "db/device_events.hpp"
#include "db/store.hpp"
#include "db/sync/sync_clock.hpp"
#include "db/sync/sync_state.hpp"
#include "db/write_transaction.hpp"
#include "desktop/db/books_request.hpp"

namespace tavoro::desktop {
namespace {

using db::SqlValue;

constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr char kRollbackJournalVersion = 1;
constexpr std::string_view kCompanyQuery = "SELECT value FROM meta WHERE key='company'";
constexpr std::string_view kSyncStateQuery = "SELECT value FROM meta WHERE key='sync.state'";
constexpr std::string_view kDropSyncKeys = "DELETE FROM meta WHERE substr(key,1,5)='sync.'";
constexpr std::string_view kNextTxn = "SELECT COALESCE(MAX(txn),0)+1 FROM sync_outbox";
constexpr std::string_view kSetTxn = "UPDATE tavoro_sync_context SET txn=? WHERE singleton=1";

core::EngineError invalid_database() {
  return core::fixed_error(core::FixedError::InvalidDatabase);
}

// Every failure met while proving the copy is the file's, whatever SQLite
// called it.
core::Status as_file_failure(core::Status proven) {
  if (!proven) return std::unexpected(invalid_database());
  return {};
}

std::optional<std::string> text_of(const SqlValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

bool in_rollback_mode(std::string_view image) {
  return image[kWriteVersionOffset] == kRollbackJournalVersion &&
         image[kReadVersionOffset] == kRollbackJournalVersion;
}

// The file as an in-memory database. A copy of a WAL-mode book file is read in
// rollback mode: SQLite cannot use a WAL database held in memory. Our exports
// are already marked so and are loaded without a copy of ours.
core::Result<db::Connection> load_copy(std::string_view file) {
  std::string marked;
  if (!in_rollback_mode(file)) {
    marked.assign(file);
    marked[kWriteVersionOffset] = kRollbackJournalVersion;
    marked[kReadVersionOffset] = kRollbackJournalVersion;
    file = marked;
  }
  db::Connection opened = TAVORO_TRY(db::Connection::open_memory());
  db::Connection copy = TAVORO_TRY(db::configure_books_connection(std::move(opened)));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  TAVORO_TRY(db::load_book_image(copy, std::span(bytes, file.size())));
  return copy;
}

// Checked before the schema step, which would give an empty database our
// schema and so turn any SQLite file without tables into an empty book.
core::Status require_books_application_id(db::Connection& copy) {
  const SqlValue id = TAVORO_TRY(db::query_scalar(copy, "PRAGMA application_id"));
  if (id != SqlValue{db::kBooksApplicationId}) return std::unexpected(invalid_database());
  return {};
}

core::Result<std::optional<std::string>> stored_sync_node(db::Connection& connection) {
  const db::SqlValue stored = TAVORO_TRY(db::query_scalar(connection, kSyncStateQuery));
  const auto text = text_of(stored);
  if (!text) return std::nullopt;
  const db::SyncState state = TAVORO_TRY(db::parse_sync_state(*text));
  return state.node;
}

// Another device's sync settings would have this book write its changes under
// that device's node. The book's own (an export made here, imported back) stay.
core::Status keep_only_own_sync_settings(db::BooksContext& book, db::Connection& copy) {
  const std::optional<std::string> copied = TAVORO_TRY(stored_sync_node(copy));
  if (!copied) return {};
  const auto own = stored_sync_node(book.connection);
  if (own && *own == copied) return {};
  return db::sql_execute_batch(copy, kDropSyncKeys);
}

core::Status check_company(db::Connection& copy) {
  const db::SqlValue stored = TAVORO_TRY(db::query_scalar(copy, kCompanyQuery));
  const auto text = text_of(stored);
  if (!text) return {};
  const db::Company company = TAVORO_TRY(db::read_company(*text));
  const bool fits = !company.name.empty() && company.name.size() <= kMaxCompanyNameBytes &&
                    company.created_at.size() <= kMaxCompanyCreatedAtBytes &&
                    core::parse_rfc3339_seconds(company.created_at).has_value();
  if (!fits) return std::unexpected(invalid_database());
  return {};
}

core::Status prove_copy(db::BooksContext& book, db::Connection& copy, std::int64_t now_ms) {
  TAVORO_TRY(require_books_application_id(copy));
  TAVORO_TRY(db::prepare_books_database(copy));
  TAVORO_TRY(keep_only_own_sync_settings(book, copy));
  TAVORO_TRY(db::init_sync_context(copy, now_ms));
  return check_company(copy);
}

core::Status replace_with_file(db::BooksContext& book, std::string_view file, std::int64_t now_ms) {
  if (file.size() < kMinDatabaseFileBytes || file.size() > kMaxDatabaseFileBytes ||
      !file.starts_with(kSqliteHeader)) {
    return std::unexpected(invalid_database());
  }
  db::Connection copy = TAVORO_TRY(load_copy(file));
  TAVORO_TRY(as_file_failure(prove_copy(book, copy, now_ms)));
  return db::replace_main_database(book.connection, copy);
}

// The imported content starts a device chain of its own, its sync clock as its
// settings say, and its next write after its outbox's last.
core::Status restart_device_state(db::BooksContext& book) {
  const std::string device = TAVORO_TRY(db::new_id(book));
  TAVORO_TRY(db::set_meta_value(book, db::kReconDeviceKey, device));
  const std::optional<db::SyncState> state = TAVORO_TRY(db::read_sync_state(book));
  const std::int64_t now_ms = TAVORO_TRY(db::clock_now_ms(book));
  TAVORO_TRY(db::enable_sync_clock(book.connection, state, now_ms));
  const SqlValue next = TAVORO_TRY(db::query_scalar(book.connection, kNextTxn));
  if (!std::holds_alternative<std::int64_t>(next)) return std::unexpected(db::storage_error());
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
  const std::int64_t database_bytes = TAVORO_TRY(db::main_database_bytes(book.connection));
  if (database_bytes > static_cast<std::int64_t>(kMaxDatabaseFileBytes)) {
    return too_large();
  }
  std::string image = TAVORO_TRY(db::serialize_main_database(book.connection));
  if (image.size() > kMaxDatabaseFileBytes) return too_large();
  if (image.size() < kMinDatabaseFileBytes) return std::unexpected(invalid_database());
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
  book.integrity_check_pending = false;
  return restart_device_state(book);
}

}  // namespace tavoro::desktop
