// The connection of a book: opening, closing, the statement cache with
// least-recently-used eviction, and the configuration every book connection gets.
#include "db/base/connection.hpp"

#include <sqlite3.h>

#include <limits>
#include <list>
#include <unordered_map>
#include <utility>

#include "core/result.hpp"
#include "core/text_hash.hpp"
#include "db/base/page_cache.hpp"
#include "db/base/text_functions.hpp"
#include "db/base/wal_gather_vfs.hpp"

namespace tavoro::db {
namespace {

// True when the text after a prepared statement holds another statement.
bool holds_more_statements(sqlite3* db, const char* tail) {
  sqlite3_stmt* next = nullptr;
  const int rc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
  sqlite3_finalize(next);
  return rc != SQLITE_OK || next != nullptr;
}

}  // namespace

class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  Result<StatementLease> lease(std::string_view sql) {
    if (const auto found = index_.find(sql); found != index_.end()) {
      Entry entry = std::move(*found->second);
      entries_.erase(found->second);
      index_.erase(found);
      return StatementLease(*this, std::move(entry.sql), entry.statement);
    }
    return prepare(sql);
  }

  // Back from a lease: becomes the most recently used entry. When a lease of
  // the same text came back first, this copy is not needed.
  void give_back(std::string sql, sqlite3_stmt* statement) {
    if (index_.contains(sql)) {
      sqlite3_finalize(statement);
      return;
    }
    entries_.push_front(Entry{std::move(sql), statement});
    index_.emplace(entries_.front().sql, entries_.begin());
    while (entries_.size() > kStatementCacheCapacity) {
      index_.erase(entries_.back().sql);
      sqlite3_finalize(entries_.back().statement);
      entries_.pop_back();
    }
  }

  std::size_t size() const { return entries_.size(); }

  void clear() {
    index_.clear();
    for (Entry& entry : entries_) sqlite3_finalize(entry.statement);
    entries_.clear();
  }

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* statement;
  };

  Result<StatementLease> prepare(std::string_view sql) {
    // Longer texts cannot even be handed over; the connection's own limit is lower.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      return std::unexpected(core::storage_error());
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(statement);
      return std::unexpected(core::sqlite_error(rc));
    }
    const std::string rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (statement == nullptr || holds_more_statements(db_, rest.c_str())) {
      sqlite3_finalize(statement);
      return std::unexpected(core::storage_error());
    }
    return StatementLease(*this, std::string(sql), statement);
  }

  sqlite3* db_;
  // Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator, core::TextHash, std::equal_to<>>
      index_;
};

StatementLease::StatementLease(StatementCache& cache, std::string sql, sqlite3_stmt* statement)
    : cache_(&cache), sql_(std::move(sql)), statement_(statement) {}

StatementLease::StatementLease(StatementLease&& other) noexcept
    : cache_(other.cache_),
      sql_(std::move(other.sql_)),
      statement_(std::exchange(other.statement_, nullptr)) {}

StatementLease::~StatementLease() {
  if (statement_ == nullptr) return;
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  cache_->give_back(std::move(sql_), statement_);
}

struct Connection::State {
  explicit State(sqlite3* handle) : db(handle), cache(handle) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    cache.clear();
    sqlite3_close_v2(db);
  }

  sqlite3* db;
  StatementCache cache;
  std::shared_ptr<SyncTicks> sync_ticks;
};

namespace {

// SQLite counts every allocation under a process-wide mutex unless told not
// to; the engine never reads those counts. Only possible before SQLite starts,
// so the first opening asks and any later one finds it done.
void skip_memory_counts() {
  static const bool asked = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)asked;
}

Result<sqlite3*> open_handle(const char* name, int extra_flags) {
  skip_memory_counts();
  install_page_cache();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE |
                    SQLITE_OPEN_NOMUTEX | extra_flags;
  const int rc = sqlite3_open_v2(name, &db, flags, wal_gathering_vfs_name());
  if (rc != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails; it must still be closed.
    sqlite3_close_v2(db);
    return std::unexpected(core::sqlite_error(rc));
  }
  sqlite3_extended_result_codes(db, 1);
  return db;
}

}  // namespace

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

Result<Connection> Connection::open_file(const std::string& path) {
  sqlite3* db = TAVORO_TRY(open_handle(path.c_str(), 0));
  return Connection(std::make_unique<State>(db));
}

Result<Connection> Connection::open_memory() {
  sqlite3* db = TAVORO_TRY(open_handle(":memory:", SQLITE_OPEN_MEMORY));
  return Connection(std::make_unique<State>(db));
}

sqlite3* Connection::handle() const {
  return state_->db;
}

Result<StatementLease> Connection::lease_statement(std::string_view sql) {
  return state_->cache.lease(sql);
}

SyncTicks* Connection::sync_ticks() const {
  return state_->sync_ticks.get();
}

void Connection::hold_sync_ticks(std::shared_ptr<SyncTicks> ticks) {
  state_->sync_ticks = std::move(ticks);
}

std::size_t Connection::cached_statement_count() const {
  return state_->cache.size();
}

core::EngineError last_sqlite_error(sqlite3* db) {
  return core::sqlite_error(sqlite3_extended_errcode(db));
}

namespace {

struct LimitSetting {
  int id;
  int value;
};

constexpr LimitSetting kLimits[] = {
    {SQLITE_LIMIT_LENGTH, kMaxValueBytes},
    {SQLITE_LIMIT_SQL_LENGTH, kMaxSqlBytes},
    {SQLITE_LIMIT_EXPR_DEPTH, kMaxExpressionDepth},
};

constexpr const char* kConnectionPragmas =
    "PRAGMA foreign_keys=ON; PRAGMA trusted_schema=OFF; PRAGMA recursive_triggers=ON;";
// For a SQLite whose JSON functions are not innocuous (see below).
constexpr const char* kConnectionPragmasTrustingSchema =
    "PRAGMA foreign_keys=ON; PRAGMA trusted_schema=ON; PRAGMA recursive_triggers=ON;";

bool probe_json_functions_innocuous() {
  sqlite3* db = nullptr;
  bool innocuous = false;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) ==
      SQLITE_OK) {
    innocuous = sqlite3_exec(db,
                             "PRAGMA trusted_schema=OFF; "
                             "CREATE TABLE probe(x TEXT CHECK (json_valid(x)));",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  sqlite3_close_v2(db);
  return innocuous;
}

}  // namespace

bool sqlite_json_functions_innocuous() {
  static const bool innocuous = probe_json_functions_innocuous();
  return innocuous;
}

Result<Connection> configure_books_connection(Connection connection) {
  sqlite3* db = connection.handle();
  if (const int rc = sqlite3_busy_timeout(db, kBusyTimeoutMs); rc != SQLITE_OK) {
    return std::unexpected(core::sqlite_error(rc));
  }
  // SQLite never reports a refused limit: it lowers it to its own build's
  // ceiling, so reading it back is the only way to know it was taken.
  for (const LimitSetting& limit : kLimits) {
    sqlite3_limit(db, limit.id, limit.value);
    if (sqlite3_limit(db, limit.id, -1) != limit.value)
      return std::unexpected(core::storage_error());
  }
  const char* pragmas =
      sqlite_json_functions_innocuous() ? kConnectionPragmas : kConnectionPragmasTrustingSchema;
  if (sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(last_sqlite_error(db));
  }
  TAVORO_TRY(register_text_functions(db));
  return connection;
}

}  // namespace tavoro::db
