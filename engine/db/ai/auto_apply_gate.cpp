#include "db/ai/auto_apply_gate.hpp"

namespace tavoro::db {

// The owner's policy is not read by these books yet, so every change waits
// for a person's tap.
core::Result<bool> change_applies_without_tap(BooksContext&, const changes::Plan&) {
  return false;
}

}  // namespace tavoro::db
