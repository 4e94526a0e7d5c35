// Records the text of every statement a connection starts while it lives, so a
// test can ask how often a statement ran, or whether a read came after the
// write lock was taken; how many rows each walked in full scans of a table,
// its triggers' included; and the most steps one run of it took.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/connection.hpp"

namespace tavoro::db::test_support {

class StatementTrace {
 public:
  explicit StatementTrace(Connection& connection) : handle_(connection.handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &StatementTrace::seen,
                     this);
  }
  ~StatementTrace() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  // Every statement's text in the order they started; a trigger's run shows as
  // an SQL comment naming it.
  const std::vector<std::string>& texts() const { return texts_; }

  // The rows the statements of this text stepped through in full scans.
  std::int64_t full_scan_steps(const std::string& text) const {
    const auto found = full_scan_steps_.find(text);
    return found == full_scan_steps_.end() ? 0 : found->second;
  }

  // The most virtual-machine steps one run of a statement of this text took,
  // its triggers' included. A run takes at least one step for each row its
  // loops step through, whether they walk a table, search a range of an index
  // or look a key up, so a statement that reads many rows shows here however
  // its plan reads them.
  const std::map<std::string, std::int64_t, std::less<>>& most_steps() const { return most_steps_; }

  // While one lives the trace records nothing: the test's own readings
  // between the calls it judges.
  class Aside {
   public:
    // One inside another leaves the trace aside until the outer one ends.
    explicit Aside(StatementTrace* trace)
        : trace_(trace), was_aside_(trace != nullptr && trace->aside_) {
      if (trace_ != nullptr) trace_->aside_ = true;
    }
    ~Aside() {
      if (trace_ != nullptr) trace_->aside_ = was_aside_;
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

   private:
    StatementTrace* trace_;
    bool was_aside_;
  };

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
  static int seen(unsigned event, void* self, void* statement, void* text) {
    auto& trace = *static_cast<StatementTrace*>(self);
    auto* const prepared = static_cast<sqlite3_stmt*>(statement);
    const int steps = sqlite3_stmt_status(prepared, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    const int run_steps = sqlite3_stmt_status(prepared, SQLITE_STMTSTATUS_VM_STEP, 1);
    if (trace.aside_) return 0;
    if (event == SQLITE_TRACE_STMT) {
      trace.texts_.emplace_back(static_cast<const char*>(text));
      return 0;
    }
    if (steps > 0) trace.full_scan_steps_[sqlite3_sql(prepared)] += steps;
    std::int64_t& most = trace.most_steps_[sqlite3_sql(prepared)];
    most = std::max<std::int64_t>(most, run_steps);
    return 0;
  }
  sqlite3* handle_;
  bool aside_ = false;
  std::vector<std::string> texts_;
  std::map<std::string, std::int64_t, std::less<>> full_scan_steps_;
  std::map<std::string, std::int64_t, std::less<>> most_steps_;
};

}  // namespace tavoro::db::test_support
