// The groups a metric folds its lines into: a key of texts (one per grouping,
// ordered element by element, byte-wise, a prefix first) and a sum kept within
// the safe range of money.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

using MetricKey = std::vector<std::string>;
// std::string orders byte-wise and std::vector lexicographically, which is the
// key order the rows are written in.
using MetricGroups = std::map<MetricKey, core::Amount>;

// Adds to the key's sum (created at zero); INVALID_AMOUNT when it leaves the
// safe range.
core::Status add_to_group(MetricGroups& groups, MetricKey key, core::Amount value);

// The posted groups and the grand total of every line they hold.
struct MetricSums {
  MetricGroups groups;
  core::Amount total = 0;
};

core::Status add_to_sums(MetricSums& sums, MetricKey key, core::Amount value);

}  // namespace tavoro::db
