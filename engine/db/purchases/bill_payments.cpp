// Stand-in: No supplier payment before supplier payments land.
#include "db/purchases/bill_payments.hpp"

namespace tavoro::db {

core::Result<std::string> record_bill_payment(BooksContext&, const BillPaymentInput&) {
  return std::unexpected(core::invalid_input(kSupplierPaymentsNotYetRecorded));
}

}  // namespace tavoro::db
