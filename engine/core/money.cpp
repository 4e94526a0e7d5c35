#include "core/money.hpp"

#include <limits>

#include "core/result.hpp"

namespace tavoro::core {

Result<Amount> safe_amount(Wide value) {
  if (value < -static_cast<Wide>(kMaxSafeAmount) || value > static_cast<Wide>(kMaxSafeAmount)) {
    return std::unexpected(unsafe_amount());
  }
  return static_cast<Amount>(value);
}

Result<Amount> add_amounts(Amount a, Amount b) {
  return safe_amount(static_cast<Wide>(a) + static_cast<Wide>(b));
}

Status check_input_size(std::uint64_t count, std::uint64_t limit) {
  if (count <= limit) return {};
  return std::unexpected(invalid_input(kInputTooLarge));
}

Result<Wide> rate_fraction(Wide numerator, Wide denominator) {
  if (denominator == 0) return std::unexpected(invalid_input("Rate denominator must not be zero"));
  using Unsigned = unsigned __int128;
  const auto magnitude = [](Wide v) {
    return v < 0 ? static_cast<Unsigned>(0) - static_cast<Unsigned>(v) : static_cast<Unsigned>(v);
  };
  const Unsigned n = magnitude(numerator);
  const Unsigned d = magnitude(denominator);
  const Unsigned q = (2 * n + d) / (2 * d);
  const bool negative = (numerator < 0) != (denominator < 0);
  const Wide result = static_cast<Wide>(q);
  return negative ? -result : result;
}

Result<Amount> apply_rate_bps(Amount amount, std::int64_t rate_bps) {
  const Wide q = TAVORO_TRY(rate_fraction(static_cast<Wide>(amount) * rate_bps, kBasisPointsWhole));
  return safe_amount(q);
}

}  // namespace tavoro::core
