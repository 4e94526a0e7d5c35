// The supplier of stock recorded by hand, found or made as a bill's is, for the
// stock ledger below (install_stock_supplier_side).
#pragma once

#include "db/stock/stock.hpp"

namespace tavoro::db {

const StockSupplierSide& purchases_stock_supplier_side();

}  // namespace tavoro::db
