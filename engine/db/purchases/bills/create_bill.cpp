#include "db/purchases/bills/create_bill.hpp"

namespace tavoro::db {

core::Result<Bill> create_bill(BooksContext&, const BillInput&) {
  return std::unexpected(core::storage_error());
}

core::Result<std::string> bill_due_date(std::string_view, std::uint32_t) {
  return std::unexpected(core::storage_error());
}

core::Result<std::uint32_t> supplier_terms_days(BooksContext&, std::string_view) {
  return std::unexpected(core::storage_error());
}

core::Status check_bill_lines(BooksContext&, std::span<const PurchaseLineInput>) {
  return std::unexpected(core::storage_error());
}

core::Result<Bill> update_draft_bill(BooksContext&, std::string_view, const BillInput&) {
  return std::unexpected(core::storage_error());
}

core::Status set_supplier_terms(BooksContext&, std::string_view, std::int64_t) {
  return std::unexpected(core::storage_error());
}

}  // namespace tavoro::db
