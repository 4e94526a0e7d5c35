// Stand-in: The purchases ledger's documents, waiting for bills: none posted, kept or found.
#include "db/purchases_links/purchase_documents.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<bool> entry_of_purchase_document(BooksContext&, std::string_view) {
  return false;
}

std::string_view purchase_ledger_entries_sql() {
  return {};
}

std::string_view evidenced_entries_sql() {
  return {};
}

core::Result<core::Json> search_purchase_orders(BooksContext&, std::string_view, std::string_view,
                                                std::int64_t) {
  return core::Json::array();
}

}  // namespace tavoro::db
