// Evaluating a metric: one measure over one period for one family of ledger
// lines, grouped, with optional statement suggestions and an optional
// comparison. Only reads: it opens no write and writes nothing.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_query.hpp"
#include "db/books/metrics/metric_result.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxMetricGroupings = 2;
inline constexpr std::size_t kMaxMetricFilterIds = 50;

// `family_method` names the family by its method (metricLedger, …). The checks
// run in a fixed order and the first failure ends the evaluation. A metric the
// daily sums hold comes a page of groups at a time (metric_daily.hpp), the
// filter's cursor naming the page; any other, whole, and refuses a cursor.
core::Result<MetricResult> run_metric(BooksContext& books, std::string_view family_method,
                                      const MetricQuery& query);

// Every group at once, as a comparison reads the period it compares with.
core::Result<MetricResult> run_whole_metric(BooksContext& books, std::string_view family_method,
                                            const MetricQuery& query);

// Every group at once, summed line by line from the journal whatever sums
// hold it: the figures every other read of the metric gives.
core::Result<MetricResult> run_metric_of_lines(BooksContext& books, std::string_view family_method,
                                               const MetricQuery& query);

}  // namespace tavoro::db
