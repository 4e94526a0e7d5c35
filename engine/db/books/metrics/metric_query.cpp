// Reading the metric query.
#include "db/books/metrics/metric_query.hpp"

#include <algorithm>

namespace tavoro::db {

core::Result<MetricQuery> parse_metric_query(const core::Json& argument) {
  // The fields accepted are those record_fields lists in the header, so a new member is read only
  // once it is listed there.
  return core::read_record<MetricQuery>(argument);
}

bool groups_by(const MetricQuery& query, MetricDimension dimension) {
  // An empty split gives false for every dimension.
  return std::ranges::find(query.group_by, dimension) != query.group_by.end();
}

std::optional<std::size_t> metric_row_limit(const MetricQuery& query) {
  if (!query.filter.limit) return std::nullopt;
  return std::max<std::size_t>(*query.filter.limit, 1);
}

}  // namespace tavoro::db
