// What selling a set of invoice lines would post for stock, before anything
// is written.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// stockSalePreview.
BindingTable stock_sale_preview_bindings();

}  // namespace tavoro::db
