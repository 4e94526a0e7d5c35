// One read transaction around a read of many statements. Outside a transaction
// SQLite begins and ends a read of the WAL for every statement, taking and
// dropping its shared lock each time; a read that makes thousands of look-ups
// spent a quarter of its time there. Held across the read, the lock is taken
// once, and every statement sees the same state of the book.
#pragma once

#include "db/base/connection.hpp"

namespace tavoro::db {

// Begins a deferred transaction when the connection is outside one, and ends it
// when destroyed; inside a transaction already (a write reading back what it
// wrote, a batch) it does nothing, so the statements join that transaction.
// Only for reads: a write begun inside it would have to upgrade the read, which
// fails when another connection wrote in between.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& connection);
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ~ReadSnapshot();

 private:
  Connection& connection_;
  bool began_ = false;
};

}  // namespace tavoro::db
