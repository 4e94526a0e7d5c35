#include "db/base/change_mark.hpp"

#include <sqlite3.h>

namespace tavoro::db {

ChangeMark change_mark(const Connection& connection) {
  sqlite3* db = connection.handle();
  ChangeMark mark;
  mark.own_changes = sqlite3_total_changes64(db);
  // A connection that cannot say stays unequal to every earlier mark.
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &mark.file_version) !=
      SQLITE_OK) {
    mark.own_changes = -1;
  }
  return mark;
}

}  // namespace tavoro::db
