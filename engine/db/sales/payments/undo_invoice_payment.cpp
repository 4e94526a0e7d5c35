#include "db/sales/payments/undo_invoice_payment.hpp"

namespace tavoro::db {

core::Result<Invoice> undo_invoice_payment(BooksContext&, std::string_view, std::string_view) {
  return std::unexpected(core::invalid_input(kPaymentNotFound));
}

BindingTable undo_invoice_payment_bindings() {
  return {};
}

}  // namespace tavoro::db
