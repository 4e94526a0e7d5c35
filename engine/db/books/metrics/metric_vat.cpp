// Cumulative shares: each line's share is the difference of the rounded running
// totals before and after it, so rounding never loses or adds a minor unit.
#include "db/books/metrics/metric_vat.hpp"

#include <limits>
#include <optional>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using core::Wide;

// running * vat / net, truncated toward zero; none when the product leaves 128 bits.
std::optional<Wide> scaled(Wide running, Wide vat, Wide net) {
  Wide product = 0;
  if (__builtin_mul_overflow(running, vat, &product)) return std::nullopt;
  return product / net;
}

}  // namespace

core::Result<core::Amount> vat_share(const VatShareInput& line) {
  if (line.net_total == 0) return std::unexpected(core::storage_error());
  const Wide prefix = line.net_prefix;
  const std::optional<Wide> through = scaled(prefix, line.vat_total, line.net_total);
  const std::optional<Wide> before = scaled(prefix - line.amount, line.vat_total, line.net_total);
  Wide share = 0;
  if (!through || !before || __builtin_sub_overflow(*through, *before, &share) ||
      share < std::numeric_limits<std::int64_t>::min() ||
      share > std::numeric_limits<std::int64_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return core::safe_amount(share);
}

core::Result<core::Amount> gross_line_amount(const VatShareInput& line) {
  const core::Amount share = TAVORO_TRY(vat_share(line));
  return core::safe_amount(Wide{line.amount} + share);
}

}  // namespace tavoro::db
