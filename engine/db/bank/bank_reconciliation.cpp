// Stand-in: The sign-off snapshot check of reconciliations, waiting for bank matching.
#include "db/bank/bank.hpp"

namespace tavoro::db {

core::Result<bool> reconciliation_changed_since_sign_off(BooksContext&, std::string_view) {
  return false;
}

}  // namespace tavoro::db
