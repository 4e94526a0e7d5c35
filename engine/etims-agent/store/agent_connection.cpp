/*
 * Runs SQL on one SQLite handle and copies the results into plain values. execute and query both
 * take their statement from the cache in State, which compiles a text on first use and rebinds it
 * on later calls, while execute_script goes past the cache. query copies the columns out before it
 * returns, so its rows outlive the statement's next use, and callers read them through SqlRow's
 * typed getters. immediate puts the calls made by its callback into one transaction on the same
 * handle. The cache has no lock of its own, so callers must take turns.
 */
#include "etims-agent/store/agent_connection.hpp"

#include <sqlite3.h>

#include <unordered_map>

namespace tavoro::etims {
namespace {

// Carries no SQLite result code, so a caller cannot tell a busy database from a malformed
// statement.
std::unexpected<EtimsAgentError> connection_failure() {
  return std::unexpected(EtimsAgentError::storage_error());
}

}  // namespace

struct CachedStatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using CachedStatement = std::unique_ptr<sqlite3_stmt, CachedStatementDeleter>;

struct AgentConnection::State {
  sqlite3* db = nullptr;
  std::unordered_map<std::string, CachedStatement> statements;

  ~State() {
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still unfinalized,
    // and the map's own destruction would come only after this body.
    statements.clear();
    if (db != nullptr) sqlite3_close(db);
  }

  // The cached statement for the text, reset and bound to the parameters.
  sqlite3_stmt* prepared(std::string_view sql, std::span<const SqlValue> params) {
    // The exact text is the key and nothing is evicted, so changing values belong in params;
    // written into the SQL, each would add another statement.
    auto found = statements.find(std::string(sql));
    if (found == statements.end()) {
      sqlite3_stmt* raw = nullptr;
      // With no tail pointer, only the first statement of the text is compiled and the rest is
      // ignored. An empty or comment-only text gives SQLITE_OK with a null statement, hence the
      // second test.
      if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK ||
          raw == nullptr) {
        sqlite3_finalize(raw);
        return nullptr;
      }
      found = statements.emplace(std::string(sql), CachedStatement(raw)).first;
    }
    sqlite3_stmt* statement = found->second.get();
    sqlite3_reset(statement);
    // A reset keeps the old bindings; without this, a call with fewer parameters would run with
    // values from the call before.
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite counts parameters from 1, so params[0] is bound to ?1 and params[2] to ?3.
      const int index = static_cast<int>(i) + 1;
      int bound = SQLITE_OK;
      if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
        bound = sqlite3_bind_int64(statement, index, *number);
      } else if (const auto* text = std::get_if<std::string>(&params[i])) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, because the cached statement keeps its
        // bindings after the caller's params are gone.
        bound = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
      } else if (std::holds_alternative<std::monostate>(params[i])) {
        bound = sqlite3_bind_null(statement, index);
      } else {
        // SqlOther can come out of a query but cannot be bound.
        bound = SQLITE_MISUSE;
      }
      if (bound != SQLITE_OK) return nullptr;
    }
    return statement;
  }
};

AgentConnection::AgentConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
AgentConnection::AgentConnection(AgentConnection&&) noexcept = default;
AgentConnection& AgentConnection::operator=(AgentConnection&&) noexcept = default;
AgentConnection::~AgentConnection() = default;

AgentResult<AgentConnection> AgentConnection::open(const std::filesystem::path& file) {
  auto state = std::make_unique<State>();
  const int opened =
      sqlite3_open_v2(file.c_str(), &state->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // SQLite usually hands out a handle even when opening fails; state already owns it, and its
  // destructor closes it on this return.
  if (opened != SQLITE_OK) return connection_failure();
  return AgentConnection(std::move(state));
}

AgentStatus AgentConnection::execute_script(std::string_view sql) {
  // sqlite3_exec needs a terminating null, which a string_view does not promise.
  const std::string text(sql);
  if (sqlite3_exec(state_->db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return connection_failure();
  }
  return {};
}

AgentStatus AgentConnection::execute(std::string_view sql, std::span<const SqlValue> params) {
  sqlite3_stmt* statement = state_->prepared(sql, params);
  if (statement == nullptr) return connection_failure();
  // Rows are stepped over and dropped, so a statement that returns some still runs to its end.
  int stepped = SQLITE_ROW;
  while (stepped == SQLITE_ROW) stepped = sqlite3_step(statement);
  // Without the reset, a statement that stopped early could stay active in the cache and hold its
  // locks.
  sqlite3_reset(statement);
  if (stepped != SQLITE_DONE) return connection_failure();
  return {};
}

AgentResult<std::vector<SqlRow>> AgentConnection::query(std::string_view sql,
                                                        std::span<const SqlValue> params) {
  sqlite3_stmt* statement = state_->prepared(sql, params);
  if (statement == nullptr) return connection_failure();
  std::vector<SqlRow> rows;
  int stepped = sqlite3_step(statement);
  for (; stepped == SQLITE_ROW; stepped = sqlite3_step(statement)) {
    SqlRow row;
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
      SqlValue value;
      switch (sqlite3_column_type(statement, i)) {
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER:
          value = static_cast<std::int64_t>(sqlite3_column_int64(statement, i));
          break;
        case SQLITE_TEXT: {
          // The text is fetched before its size, so that the byte count is that of the UTF-8 form.
          const auto* bytes = sqlite3_column_text(statement, i);
          const int size = sqlite3_column_bytes(statement, i);
          value = std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
          break;
        }
        default:
          value = SqlOther{};
      }
      row.add(sqlite3_column_name(statement, i), std::move(value));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_reset(statement);
  if (stepped != SQLITE_DONE) return connection_failure();
  return rows;
}

AgentStatus AgentConnection::immediate(const std::function<AgentStatus()>& work) {
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
  auto done = work();
  if (done) done = execute("COMMIT");
  if (!done) {
    // Leaves nothing behind: a failed statement or commit undoes the whole write.
    if (sqlite3_get_autocommit(state_->db) == 0) (void)execute("ROLLBACK");
    return done;
  }
  return {};
}

// The first column of that name wins. A null pointer means no such column, whereas an SQL NULL is
// found and holds monostate.
const SqlValue* SqlRow::find(std::string_view name) const {
  for (const auto& [column, value] : columns_) {
    if (column == name) return &value;
  }
  return nullptr;
}

AgentResult<std::string> SqlRow::text(std::string_view name) const {
  const SqlValue* value = find(name);
  const auto* text = value == nullptr ? nullptr : std::get_if<std::string>(value);
  if (text == nullptr) return connection_failure();
  return *text;
}

AgentResult<std::int64_t> SqlRow::integer(std::string_view name) const {
  const SqlValue* value = find(name);
  const auto* number = value == nullptr ? nullptr : std::get_if<std::int64_t>(value);
  if (number == nullptr) return connection_failure();
  return *number;
}

AgentResult<std::optional<std::string>> SqlRow::optional_text(std::string_view name) const {
  const SqlValue* value = find(name);
  // Only a column that is present and NULL gives an empty optional; a missing one falls through to
  // text() and fails.
  if (value != nullptr && std::holds_alternative<std::monostate>(*value)) {
    return std::optional<std::string>();
  }
  auto text = this->text(name);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

AgentResult<std::optional<std::int64_t>> SqlRow::optional_integer(std::string_view name) const {
  const SqlValue* value = find(name);
  if (value != nullptr && std::holds_alternative<std::monostate>(*value)) {
    return std::optional<std::int64_t>();
  }
  auto number = integer(name);
  if (!number) return std::unexpected(number.error());
  return std::optional<std::int64_t>(*number);
}

// A NULL is an error here, not false.
AgentResult<bool> SqlRow::flag(std::string_view name) const {
  auto number = integer(name);
  if (!number) return std::unexpected(number.error());
  return *number != 0;
}

}  // namespace tavoro::etims
