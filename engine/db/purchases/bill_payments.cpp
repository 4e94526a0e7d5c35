// Stand-in: No open bill and no supplier payment before the purchases ledger lands.
#include "db/purchases/bill_payments.hpp"

namespace tavoro::db {

core::Result<std::vector<OpenBill>> list_open_bills(BooksContext&) {
  return std::vector<OpenBill>{};
}

core::Result<std::string> record_bill_payment(BooksContext&, const BillPaymentInput&) {
  return std::unexpected(core::invalid_input(kSupplierPaymentsNotYetRecorded));
}

}  // namespace tavoro::db
