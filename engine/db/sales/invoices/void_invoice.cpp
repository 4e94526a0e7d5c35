#include "db/sales/invoices/void_invoice.hpp"

namespace tavoro::db {

core::Result<Invoice> void_invoice(BooksContext&, std::string_view, std::string_view,
                                   std::optional<std::string_view>) {
  return std::unexpected(core::invalid_input(kGiveInvoiceVoidReason));
}

BindingTable void_invoice_bindings() {
  return {};
}

}  // namespace tavoro::db
