// Folding values into metric groups with checked sums.
#include "db/books/metrics/metric_groups.hpp"

#include "core/result.hpp"

namespace tavoro::db {

core::Status add_to_group(MetricGroups& groups, MetricKey key, core::Amount value) {
  core::Amount& sum = groups[std::move(key)];
  sum = TAVORO_TRY(core::add_amounts(sum, value));
  return {};
}

core::Status add_to_sums(MetricSums& sums, MetricKey key, core::Amount value) {
  TAVORO_TRY(add_to_group(sums.groups, std::move(key), value));
  sums.total = TAVORO_TRY(core::add_amounts(sums.total, value));
  return {};
}

}  // namespace tavoro::db
