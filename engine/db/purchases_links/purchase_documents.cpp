// Stand-in: The purchases ledger's documents, waiting for bills: none posted, kept or found.
#include "db/purchases_links/purchase_documents.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

// Succeeds with an empty list and does not read the books, whatever the attachment.
core::Result<std::vector<std::optional<std::string>>> attachment_bill_branches(BooksContext&,
                                                                               std::string_view) {
  return std::vector<std::optional<std::string>>{};
}

std::string_view evidenced_entries_sql() {
  return {};
}

// No hits is an empty array, not null, so a caller can loop over it as usual.
core::Result<core::Json> search_bills(BooksContext&, std::string_view, std::string_view,
                                      std::int64_t) {
  return core::Json::array();
}

std::string_view bill_branch_sql() {
  return {};
}

// The empty optional is a success meaning no bill was found, which callers can tell from an error.
core::Result<std::optional<std::string>> bill_id_by_external_ref(BooksContext&, std::string_view) {
  return std::nullopt;
}

}  // namespace tavoro::db
