// Who owes the business and whom it owes, and for how long: the receivables
// and payables ageing built on the open amounts of invoices and bills (the
// sales and purchases ledgers keep them), five buckets by days past due.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/ordering.hpp"
#include "db/base/books_context.hpp"
#include "db/books/money/dimension_report.hpp"
#include "db/purchases_links/purchases_payables.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {

inline constexpr std::size_t kAgeingBuckets = 5;

// 0 current (due on or after the date), 1 for 1-30 days overdue, 2 for 31-60,
// 3 for 61-90, 4 for 91 and more.
std::size_t ageing_bucket(std::int64_t days_overdue);

// {asAt, customers: [{contactId, customerName, buckets, outstanding}],
// outstanding}; customers by outstanding, largest first, then by name.
core::Result<core::Json> aged_receivables(BooksContext& books, std::string_view as_at);

// {asAt, suppliers: [{contactId, supplierName, current, days1To30, days31To60,
// days61To90, days90Plus, outstanding, credit, netPayable}], outstanding,
// credit, netPayable}, suppliers by contact id, over the purchases ledger's
// reckoning within the actor's branch scope. With a dims filter only the
// bills' matching shares count: supplier credit and the payables held outside
// bills are left out.
core::Result<core::Json> aged_payables(BooksContext& books, const PayablesQuery& query);

}  // namespace tavoro::db
