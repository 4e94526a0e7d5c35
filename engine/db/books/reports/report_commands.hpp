// The report methods: the ledger reports (balances, trialBalance,
// profitAndLoss, balanceSheet, accountActivity), the home and practice reads
// (monthlyTotals, counts, practiceSummary) and the ageing reads
// (agedReceivables, agedPayables, receivablesSummary). None writes.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable report_bindings();

}  // namespace tavoro::db
