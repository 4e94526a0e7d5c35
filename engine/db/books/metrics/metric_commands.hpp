// The eight metric methods (metricLedger, metricMoney, metricSales,
// metricPurchases, metricPayroll, metricAssets, metricStock, metricTax): one
// body that evaluates the family named by the called method.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

// Reads the MetricQuery at position 0 (a missing argument is null and refused)
// and answers the MetricResult.
core::Result<core::Json> metric_command(BooksContext& books, std::string_view method,
                                        std::span<const core::Json> args);

}  // namespace tavoro::db
