// Reading the metric methods' argument and writing their answer.
#include "db/books/metrics/metric_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/metrics/metric_query.hpp"
#include "db/books/metrics/metric_run.hpp"

namespace tavoro::db {

// Serves every metric method with one body: the argument is parsed into a query, run_metric
// evaluates it under the called method's name, and the result is written as JSON. A failed step
// returns its error and skips the rest.
static core::Result<core::Json> metric_command(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args) {
  const MetricQuery query = TAVORO_TRY(parse_metric_query(argument_at(args, 0)));
  const MetricResult result = TAVORO_TRY(run_metric(books, method, query));
  return write_metric_result(books, result);
}

BindingTable metric_bindings() {
  // Static, so the array outlives the call however the returned table refers to it.
  static constexpr MethodBinding kBindings[] = {
      {"metricMoney", metric_command},   {"metricLedger", metric_command},
      {"metricSales", metric_command},   {"metricPurchases", metric_command},
      {"metricPayroll", metric_command}, {"metricAssets", metric_command},
      {"metricStock", metric_command},   {"metricTax", metric_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
