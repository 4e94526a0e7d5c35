// The groups a metric folds its lines into: a key of texts (one per grouping,
// ordered element by element, byte-wise, a prefix first) and a sum kept within
// the safe range of money.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Sums folded line by line under a key given as its parts' joined bytes (each
// part's length, then its bytes), found in a hash table: building a key of
// strings for every line and searching an ordered map with it cost a read of a
// large journal more than reading the lines did. Each group's sum and the total
// are checked as add_to_group checks.
class MetricFold {
 public:
  // Appends one part of a key to `joined`.
  static void append_part(std::string& joined, std::string_view part);

  core::Status add(const std::string& joined, core::Amount value);

  // The groups with their keys of texts, and the total.
  MetricSums sums() const;

 private:
  std::unordered_map<std::string, core::Amount> groups_;
  core::Amount total_ = 0;
};

}  // namespace tavoro::db
