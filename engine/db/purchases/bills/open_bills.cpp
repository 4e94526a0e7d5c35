// The open bills a money-out statement line may pay: bills read as open or
// partially paid, in the order list_bills keeps.
#include "core/result.hpp"
#include "db/purchases/bill_payments.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

core::Result<std::vector<OpenBill>> list_open_bills(BooksContext& books) {
  const std::vector<Bill> bills = TAVORO_TRY(list_bills(books, std::nullopt, std::nullopt));
  std::vector<OpenBill> open;
  for (const Bill& bill : bills) {
    if (bill.status != BillStatus::Open && bill.status != BillStatus::PartiallyPaid) continue;
    open.push_back(OpenBill{bill.id, bill.number, bill.input.supplier_number, bill.input.contact_id,
                            bill.input.issue_date, bill.input.due_date, bill.outstanding});
  }
  return open;
}

}  // namespace tavoro::db
