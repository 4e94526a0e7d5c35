// The bill methods of drafting, reading and supplier terms: createBill,
// updateDraftBill, getBill, listBills, supplierTerms and setSupplierTerms.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable bill_bindings();

}  // namespace tavoro::db
