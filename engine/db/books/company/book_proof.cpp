#include "db/books/company/book_proof.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/company_update.hpp"

namespace tavoro::db {
namespace {

// SQLite header bytes 18 and 19: the file format's write and read versions,
// 1 for a rollback journal and 2 for WAL.
constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr char kRollbackJournalVersion = 1;

constexpr std::string_view kCompanyQuery = "SELECT value FROM meta WHERE key='company'";
constexpr std::string_view kSyncStateQuery = "SELECT value FROM meta WHERE key='sync.state'";
constexpr std::string_view kDropSyncKeys = "DELETE FROM meta WHERE substr(key,1,5)='sync.'";

std::optional<std::string> text_of(const SqlValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

bool in_rollback_mode(std::string_view image) {
  return image[kWriteVersionOffset] == kRollbackJournalVersion &&
         image[kReadVersionOffset] == kRollbackJournalVersion;
}

// A copy of a WAL-mode book file is read in rollback mode: SQLite cannot use a
// WAL database held in memory. Exports are already marked so and are loaded
// without a copy of ours.
core::Result<Connection> load_copy(std::string_view file) {
  std::string marked;
  if (!in_rollback_mode(file)) {
    marked.assign(file);
    marked[kWriteVersionOffset] = kRollbackJournalVersion;
    marked[kReadVersionOffset] = kRollbackJournalVersion;
    file = marked;
  }
  Connection opened = TAVORO_TRY(Connection::open_memory());
  Connection copy = TAVORO_TRY(configure_books_connection(std::move(opened)));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  TAVORO_TRY(load_book_image(copy, std::span(bytes, file.size())));
  return copy;
}

core::Result<std::optional<std::string>> stored_sync_node(Connection& connection) {
  const SqlValue stored = TAVORO_TRY(query_scalar(connection, kSyncStateQuery));
  const auto text = text_of(stored);
  if (!text) return std::nullopt;
  const SyncState state = TAVORO_TRY(parse_sync_state(*text));
  return state.node;
}

core::Status keep_only_own_sync_settings(BooksContext& book, Connection& copy) {
  const std::optional<std::string> copied = TAVORO_TRY(stored_sync_node(copy));
  if (!copied) return {};
  const auto own = stored_sync_node(book.connection);
  if (own && *own == copied) return {};
  return sql_execute_batch(copy, kDropSyncKeys);
}

core::Status check_company(Connection& copy) {
  const SqlValue stored = TAVORO_TRY(query_scalar(copy, kCompanyQuery));
  const auto text = text_of(stored);
  if (!text) return {};
  const Company company = TAVORO_TRY(read_company(*text));
  const bool fits = !company.name.empty() && company.name.size() <= kMaxCompanyNameBytes &&
                    company.created_at.size() <= kMaxCompanyCreatedAtBytes &&
                    core::parse_rfc3339_seconds(company.created_at).has_value();
  if (!fits) return std::unexpected(core::invalid_database());
  return {};
}

// The schema step of an open would give a database without tables our schema
// and so turn it into an empty book that replaces the user's: the copy must
// already be one.
core::Status prove_copy(BooksContext& book, Connection& copy, std::int64_t now_ms) {
  TAVORO_TRY(check_books_database(copy));
  TAVORO_TRY(keep_only_own_sync_settings(book, copy));
  TAVORO_TRY(init_sync_context(copy, now_ms));
  return check_company(copy);
}

}  // namespace

core::Result<Connection> prove_book_file(BooksContext& book, std::string_view file,
                                         std::int64_t now_ms) {
  if (file.size() < kMinBookFileBytes || file.size() > kMaxBookFileBytes ||
      !file.starts_with(kSqliteHeader)) {
    return std::unexpected(core::invalid_database());
  }
  Connection copy = TAVORO_TRY(load_copy(file));
  // Every failure met while proving the copy is the file's, whatever SQLite
  // called it.
  if (!prove_copy(book, copy, now_ms)) return std::unexpected(core::invalid_database());
  return copy;
}

}  // namespace tavoro::db
