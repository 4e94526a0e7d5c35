// One SQLite connection of a book and its prepared-statement cache. The cache
// keeps at most 64 statements keyed by their SQL text and evicts the least
// recently used; a statement in use is leased out of it, so nested queries never
// share one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tavoro::db {

using core::Result;
using core::Status;

inline constexpr std::size_t kStatementCacheCapacity = 64;

class StatementCache;
struct SyncTicks;

// A prepared statement taken from the cache for one call. On destruction it is
// reset, its bindings cleared, and it goes back to the cache.
class StatementLease {
 public:
  StatementLease(StatementCache& cache, std::string sql, sqlite3_stmt* statement);
  StatementLease(StatementLease&& other) noexcept;
  StatementLease& operator=(StatementLease&&) = delete;
  StatementLease(const StatementLease&) = delete;
  StatementLease& operator=(const StatementLease&) = delete;
  ~StatementLease();

  sqlite3_stmt* get() const { return statement_; }

 private:
  StatementCache* cache_;
  std::string sql_;
  sqlite3_stmt* statement_;
};

class Connection {
 public:
  // A database file, created when missing.
  static Result<Connection> open_file(const std::string& path);
  // A private in-memory database.
  static Result<Connection> open_memory();

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const;

  // The cached statement of this text, prepared on first use. A text holding
  // more than one statement, or none, is STORAGE_ERROR.
  Result<StatementLease> lease_statement(std::string_view sql);

  // Statements currently held by the cache (not counting leased ones).
  std::size_t cached_statement_count() const;

  // The clock ticks the connection's captured changes took (db/base/sync/capture),
  // held here so that a write keeps or forgets them without a statement; none
  // until the connection gets its sync context.
  SyncTicks* sync_ticks() const;
  void hold_sync_ticks(std::shared_ptr<SyncTicks> ticks);

 private:
  struct State;
  explicit Connection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The error of the connection's last failed call, through the engine's mapping.
core::EngineError last_sqlite_error(sqlite3* db);

// Whether this SQLite marks its JSON functions innocuous. A book's CHECK
// constraints and triggers use them, and with trusted_schema OFF a SQLite that
// does not (3.40 among them) refuses even to load such a schema.
bool sqlite_json_functions_innocuous();

// Busy timeout, SQLite limits and the per-connection pragmas a book needs. A
// refused limit or a failed pragma closes the connection (it is consumed) and
// returns the error. trusted_schema is OFF where the JSON functions allow it;
// elsewhere it stays ON, and the schema proof of an opened file (which reads
// the schema but runs none of it) is what keeps a hostile file's triggers and
// views from ever running.
Result<Connection> configure_books_connection(Connection connection);

inline constexpr int kBusyTimeoutMs = 5'000;
inline constexpr int kMaxValueBytes = 33'554'432;
inline constexpr int kMaxSqlBytes = 131'072;
inline constexpr int kMaxExpressionDepth = 64;

}  // namespace tavoro::db
