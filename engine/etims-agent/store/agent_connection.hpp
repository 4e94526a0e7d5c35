// The agent store's one SQLite connection: statements prepared once and kept
// by their text, values bound as parameters, rows read by column name with
// their kinds checked. Every SQLite failure, and every column of an unexpected
// kind, is STORAGE_ERROR; SQLite's own text never reaches an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "etims-agent/agent_error.hpp"

namespace tavoro::etims {

struct SqlOther {  // a REAL or BLOB value, which no column of the store holds
  bool operator==(const SqlOther&) const = default;
};
using SqlValue = std::variant<std::monostate, std::int64_t, std::string, SqlOther>;

class SqlRow {
 public:
  void add(std::string name, SqlValue value) {
    columns_.emplace_back(std::move(name), std::move(value));
  }

  AgentResult<std::string> text(std::string_view name) const;
  AgentResult<std::int64_t> integer(std::string_view name) const;
  AgentResult<std::optional<std::string>> optional_text(std::string_view name) const;
  AgentResult<std::optional<std::int64_t>> optional_integer(std::string_view name) const;
  // True for any integer other than 0.
  AgentResult<bool> flag(std::string_view name) const;

 private:
  const SqlValue* find(std::string_view name) const;

  std::vector<std::pair<std::string, SqlValue>> columns_;
};

class AgentConnection {
 public:
  // Opens (creating) the file for reading and writing.
  static AgentResult<AgentConnection> open(const std::filesystem::path& file);

  AgentConnection(AgentConnection&&) noexcept;
  AgentConnection& operator=(AgentConnection&&) noexcept;
  ~AgentConnection();

  // Statements without parameters, run once each (set-up, pragmas, schema).
  AgentStatus execute_script(std::string_view sql);
  // One cached statement run to its end.
  AgentStatus execute(std::string_view sql, std::span<const SqlValue> params = {});
  AgentResult<std::vector<SqlRow>> query(std::string_view sql,
                                         std::span<const SqlValue> params = {});
  // BEGIN IMMEDIATE, the work, COMMIT; a failure of either rolls back.
  AgentStatus immediate(const std::function<AgentStatus()>& work);

 private:
  struct State;
  explicit AgentConnection(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace tavoro::etims
