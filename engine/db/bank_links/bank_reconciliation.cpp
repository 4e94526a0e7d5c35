// Stand-in: Reconciliations, waiting for reconciliation records: none signed off, none changed.
#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {

core::Result<bool> reconciliation_changed_since_sign_off(BooksContext&, std::string_view) {
  return false;
}

core::Result<std::optional<std::string>> reconciled_to(BooksContext&, std::string_view) {
  return std::nullopt;
}

core::Status check_signed_off_match(BooksContext&, std::string_view, std::string_view) {
  return {};
}

}  // namespace tavoro::db
