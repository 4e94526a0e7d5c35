// Stand-in: The sales ledger, waiting for contacts: no contact.
#include "db/sales_links/sales_links.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<std::string> contact_name(BooksContext&, std::string_view) {
  return std::unexpected(core::invalid_input("Contact not found"));
}

core::Result<bool> contact_exists(BooksContext&, std::string_view) {
  return false;
}

core::Result<core::Json> search_contacts(BooksContext&, std::string_view, std::string_view,
                                         std::int64_t) {
  return core::Json::array();
}

core::Result<std::optional<std::string>> contact_id_by_external_ref(BooksContext&,
                                                                    std::string_view) {
  return std::nullopt;
}

}  // namespace tavoro::db
