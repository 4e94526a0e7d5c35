// Folding values into metric groups with checked sums.
#include "db/books/metrics/metric_groups.hpp"

#include "core/result.hpp"

namespace tavoro::db {

core::Status add_to_group(MetricGroups& groups, MetricKey key, core::Amount value) {
  // A new key starts at zero, so its first value passes the same range check as later ones.
  core::Amount& sum = groups[std::move(key)];
  sum = TAVORO_TRY(core::add_amounts(sum, value));
  return {};
}

void MetricFold::append_part(std::string& joined, std::string_view part) {
  // The length in front keeps "ab","c" apart from "a","bc".
  const std::size_t size = part.size();
  joined.append(reinterpret_cast<const char*>(&size), sizeof size);
  joined.append(part);
}

core::Status MetricFold::add(const std::string& joined, core::Amount value) {
  auto found = groups_.find(joined);
  if (found == groups_.end()) found = groups_.emplace(joined, 0).first;
  found->second = TAVORO_TRY(core::add_amounts(found->second, value));
  // Checked apart from the groups: sums each within range can still add up to a total outside it.
  total_ = TAVORO_TRY(core::add_amounts(total_, value));
  return {};
}

MetricSums MetricFold::sums() const {
  MetricSums sums;
  sums.total = total_;
  for (const auto& [joined, value] : groups_) {
    MetricKey key;
    // With 8-byte sizes, "cash","2024-03-01" takes 30 bytes, and `at` goes 0, 12, 30.
    for (std::size_t at = 0; at < joined.size();) {
      std::size_t size = 0;
      joined.copy(reinterpret_cast<char*>(&size), sizeof size, at);
      at += sizeof size;
      key.push_back(joined.substr(at, size));
      at += size;
    }
    // The ordered map brings back the key order that the hash table lacks.
    sums.groups.emplace(std::move(key), value);
  }
  return sums;
}

}  // namespace tavoro::db
