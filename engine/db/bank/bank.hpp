// The bank domain as other parts of the engine see it: imported bank, mobile
// money and till statements, their lines and what becomes of them (posting,
// matching, transfers), and the reconciliation settings. It sits above the
// books, since it posts through the journal; what the books themselves ask of
// it is in db/bank_links. The entry binds its methods from here.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Every method the bank domain serves, one table per family of methods. The
// call also installs what the books ask of reconciliations through
// bank_links (SignedReconciliationCheck).
std::span<const BindingTable> bank_bindings();

}  // namespace tavoro::db
