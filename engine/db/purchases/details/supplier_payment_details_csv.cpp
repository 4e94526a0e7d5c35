#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/purchases/details/supplier_payment_details.hpp"

namespace tavoro::db {

core::Result<std::string> export_supplier_payment_details_csv(BooksContext&) {
  return std::unexpected(core::invalid_input("Supplier payment details export is not ready yet"));
}

core::Result<std::int64_t> import_supplier_payment_details_csv(BooksContext&, std::string_view) {
  return std::unexpected(core::invalid_input("Supplier payment details import is not ready yet"));
}

}  // namespace tavoro::db
