// Stand-in: Comparing a signed reconciliation with the live books, waiting for signed snapshots:
// none changed.
#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {

core::Result<bool> reconciliation_changed_since_sign_off(BooksContext&, std::string_view) {
  return false;
}

}  // namespace tavoro::db
