// A mark that moves whenever the book may have changed: the connection's own
// writes (rolled back ones too) and other connections' commits both move it. A
// reader that works the same answer out many times in one request (once per
// employee of a pay run) keeps it while the mark stands still.
#pragma once

#include <cstdint>

#include "db/base/connection.hpp"

namespace tavoro::db {

struct ChangeMark {
  std::int64_t own_changes = -1;
  unsigned file_version = 0;

  bool operator==(const ChangeMark&) const = default;
};

ChangeMark change_mark(const Connection& connection);

}  // namespace tavoro::db
