// Stand-in: No supplier payment before supplier payments land.
#include "db/purchases/bill_payments.hpp"

namespace tavoro::db {

// Refuses without looking at the book or the input, so nothing is written.
core::Result<SupplierPayment> record_bill_payment(BooksContext&, const BillPaymentInput&) {
  return std::unexpected(core::invalid_input(kSupplierPaymentsNotYetRecorded));
}

// Any id is answered as not found, which agrees with the empty list below.
core::Result<SupplierPayment> get_supplier_payment(BooksContext&, std::string_view) {
  return std::unexpected(core::invalid_input(kSupplierPaymentNotFound));
}

core::Result<SupplierPayment> apply_supplier_credit(BooksContext&, const ApplySupplierCredit&) {
  return std::unexpected(core::invalid_input(kSupplierPaymentsNotYetRecorded));
}

// With no payment to undo, the refusal is the not-found one.
core::Result<SupplierPayment> undo_bill_payment(BooksContext&, std::string_view, std::string_view) {
  return std::unexpected(core::invalid_input(kSupplierPaymentNotFound));
}

// Succeeds with an empty list, whatever the filter, so callers can loop over the answer without
// treating it as an error.
core::Result<std::vector<SupplierPayment>> list_supplier_payments(BooksContext&,
                                                                  std::optional<std::string_view>) {
  return std::vector<SupplierPayment>{};
}

}  // namespace tavoro::db
