#include "db/base/read_snapshot.hpp"

#include <sqlite3.h>

#include "db/base/store.hpp"

namespace tavoro::db {

ReadSnapshot::ReadSnapshot(Connection& connection) : connection_(connection) {
  if (sqlite3_get_autocommit(connection_.handle()) == 0) return;
  // A refused BEGIN leaves each statement to read on its own, as without it.
  began_ = sql_execute(connection_, "BEGIN").has_value();
}

ReadSnapshot::~ReadSnapshot() {
  if (!began_ || sqlite3_get_autocommit(connection_.handle()) != 0) return;
  // A read transaction holds nothing to write, so its end cannot lose anything;
  // should COMMIT be refused, ROLLBACK still drops the read lock.
  if (!sql_execute(connection_, "COMMIT")) (void)sql_execute(connection_, "ROLLBACK");
}

}  // namespace tavoro::db
