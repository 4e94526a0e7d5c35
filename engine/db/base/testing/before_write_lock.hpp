// Runs a step once, just before a connection's outermost write takes the
// book's write lock: the moment another window's commit falls between what a
// write checked before its transaction and what it writes. A write whose
// checks run inside its transaction finds the step's rows; one that checked
// before it writes on what it read before them.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string_view>
#include <utility>

#include "db/base/connection.hpp"

namespace tavoro::db::test_support {

class BeforeWriteLock {
 public:
  BeforeWriteLock(Connection& connection, std::function<void()> step)
      : handle_(connection.handle()), step_(std::move(step)) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &BeforeWriteLock::seen, this);
  }
  ~BeforeWriteLock() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  BeforeWriteLock(const BeforeWriteLock&) = delete;
  BeforeWriteLock& operator=(const BeforeWriteLock&) = delete;

  // Whether the connection began a write, and the step ran before it.
  bool ran() const { return ran_; }

 private:
  // Called as each statement starts, before its first instruction: the lock
  // of a BEGIN IMMEDIATE is not yet taken.
  static int seen(unsigned, void* self, void*, void* text) {
    auto& hook = *static_cast<BeforeWriteLock*>(self);
    if (hook.ran_ || !std::string_view(static_cast<const char*>(text)).contains("BEGIN IMMEDIATE"))
      return 0;
    hook.ran_ = true;
    hook.step_();
    return 0;
  }

  sqlite3* handle_;
  std::function<void()> step_;
  bool ran_ = false;
};

}  // namespace tavoro::db::test_support
