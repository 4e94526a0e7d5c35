// Records the text of every statement a connection starts while it lives, so a
// test can ask how often a statement ran, or whether a read came after the
// write lock was taken.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/connection.hpp"

namespace tavoro::db::test_support {

class StatementTrace {
 public:
  explicit StatementTrace(Connection& connection) : handle_(connection.handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementTrace::seen, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  // How many statements whose text holds `needle` ran.
  std::size_t count(std::string_view needle) const {
    return static_cast<std::size_t>(std::ranges::count_if(
        texts_, [needle](const std::string& text) { return text.contains(needle); }));
  }

  // The place of the first statement whose text holds `needle`, if one ran.
  std::optional<std::size_t> first(std::string_view needle) const {
    const auto found = std::ranges::find_if(
        texts_, [needle](const std::string& text) { return text.contains(needle); });
    if (found == texts_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - texts_.begin());
  }

  // Whether a statement holding `needle` ran, and none of them before the
  // outermost write took the book's write lock.
  bool read_under_write_lock(std::string_view needle) const {
    const std::optional<std::size_t> lock = first("BEGIN IMMEDIATE");
    const std::optional<std::size_t> read = first(needle);
    return lock && read && *lock < *read;
  }

 private:
  static int seen(unsigned, void* self, void*, void* text) {
    static_cast<StatementTrace*>(self)->texts_.emplace_back(static_cast<const char*>(text));
    return 0;
  }
  sqlite3* handle_;
  std::vector<std::string> texts_;
};

}  // namespace tavoro::db::test_support
