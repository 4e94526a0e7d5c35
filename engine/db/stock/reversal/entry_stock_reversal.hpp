// The stock ledger's side of reversing an entry, installed into the books'
// link when the ledger's methods are gathered.
#pragma once

#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {

const StockReversalSide& ledger_stock_reversal_side();

}  // namespace tavoro::db
