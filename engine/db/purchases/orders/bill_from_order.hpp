// Drafting the supplier's bill from a purchase order: a line for what each live
// receipt still leaves unbilled, naming the receipt line, and, while the order
// is open and no one receipt is asked for, a line for what is neither received
// nor billed yet. Draft bills count as billed here, so a second draft does not
// bill the same goods twice; the order matching runs when the bill is issued.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

struct BillFromPurchaseOrder {
  std::string po_id;
  std::optional<std::string> receipt_id;
  std::string issue_date;
  std::optional<std::string> supplier_number;

  bool operator==(const BillFromPurchaseOrder&) const = default;
};

// The new draft bill, made by bill creation with its own checks.
core::Result<Bill> bill_from_purchase_order(BooksContext& books,
                                            const BillFromPurchaseOrder& request);

// billFromPurchaseOrder.
BindingTable bill_from_order_bindings();

}  // namespace tavoro::db
