// The sales domain as other parts of the engine see it: contacts, invoices and
// their payments, credit notes and customer credit. It sits above the books,
// since it posts through the journal; what the books themselves ask of it is in
// db/sales_links. The entry binds its methods from here.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Every method the sales domain serves, one table per family of methods.
std::span<const BindingTable> sales_bindings();

}  // namespace tavoro::db
