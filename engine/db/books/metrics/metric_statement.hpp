// Suggested amounts: bank and mobile-money statement lines still waiting for
// review, read beside a money or ledger metric and grouped like its posted
// lines. They never count in the metric's total and carry no VAT.
#pragma once

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_groups.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

inline constexpr std::string_view kUncategorised = "Uncategorised";

// Needs money.view; refuses other families, dimension and contact filters, a
// grouping statement lines do not carry, and measures without a suggestion.
core::Result<MetricGroups> sum_statement_suggestions(BooksContext& books,
                                                     const MetricSelection& selection);

}  // namespace tavoro::db
