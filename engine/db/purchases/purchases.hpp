// The purchases domain as other parts of the engine see it: suppliers' bills,
// purchase orders and goods receipts, order matching, withholding elections
// and certificates (a customer's VAT withholding among them), the VAT return's
// reads, purchase evidence and rewards payouts. It sits above the books and sales,
// since it posts through the journal and keeps suppliers among the contacts;
// what the books themselves ask of it is in db/purchases_links. The entry binds
// its methods from here.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Every method the purchases domain serves, one table per family of methods.
std::span<const BindingTable> purchases_bindings();

}  // namespace tavoro::db
