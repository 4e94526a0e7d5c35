// The eight metric methods (metricLedger, metricMoney, metricSales,
// metricPurchases, metricPayroll, metricAssets, metricStock, metricTax): one
// body that evaluates the family named by the called method.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable metric_bindings();

}  // namespace tavoro::db
