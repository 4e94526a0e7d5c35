// The report methods: the ledger reports (balances, trialBalance,
// profitAndLoss, balanceSheet, accountActivity), the home and practice reads
// (monthlyTotals, counts, practiceSummary) and the ageing reads
// (agedReceivables, agedPayables, receivablesSummary). None writes.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/books_context.hpp"

namespace tavoro::db {

core::Result<core::Json> balances_command(BooksContext& books, std::string_view method,
                                          std::span<const core::Json> args);

// trialBalance, profitAndLoss and balanceSheet, by the method's name.
core::Result<core::Json> ledger_statement_command(BooksContext& books, std::string_view method,
                                                  std::span<const core::Json> args);

core::Result<core::Json> account_activity_command(BooksContext& books, std::string_view method,
                                                  std::span<const core::Json> args);

core::Result<core::Json> monthly_totals_command(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

core::Result<core::Json> counts_command(BooksContext& books, std::string_view method,
                                        std::span<const core::Json> args);

core::Result<core::Json> practice_summary_command(BooksContext& books, std::string_view method,
                                                  std::span<const core::Json> args);

core::Result<core::Json> aged_receivables_command(BooksContext& books, std::string_view method,
                                                  std::span<const core::Json> args);

core::Result<core::Json> aged_payables_command(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);

core::Result<core::Json> receivables_summary_command(BooksContext& books, std::string_view method,
                                                     std::span<const core::Json> args);

}  // namespace tavoro::db
