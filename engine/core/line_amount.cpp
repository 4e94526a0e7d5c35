#include "core/line_amount.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "core/decimal_text.hpp"
#include "core/sale_line.hpp"

namespace tavoro::core {
namespace {

constexpr Wide kMilliUnits = 1'000;
constexpr Wide kHalfMilliUnits = 500;
constexpr std::size_t kMilliDigits = 3;
// Whole digits beyond which no thousandths can be priced within the safe range.
constexpr std::size_t kMostQuantityWholeDigits = 18;

// The quantity in thousandths, rounded half away from zero, read from its
// shortest decimal text so that 1.0005 rounds as written rather than as the
// binary fraction just below it; none for a value too large to price.
std::optional<Wide> quantity_thousandths(double quantity) {
  const std::optional<std::string> text = shortest_decimal_text(quantity);
  if (!text) return std::nullopt;
  const auto [negative, whole, fraction, has_point] = split_decimal_text(*text);
  if (whole.size() > kMostQuantityWholeDigits) return std::nullopt;
  Wide milli = 0;
  for (const char c : whole) milli = milli * 10 + (c - '0');
  for (std::size_t i = 0; i < kMilliDigits; ++i) {
    milli = milli * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  if (fraction.size() > kMilliDigits && fraction[kMilliDigits] >= '5') milli += 1;
  return negative ? -milli : milli;
}

}  // namespace

std::optional<double> round_quantity(double quantity) {
  if (!std::isfinite(quantity)) return std::nullopt;
  const std::optional<Wide> milli = quantity_thousandths(quantity);
  if (!milli) return std::nullopt;
  return static_cast<double>(static_cast<std::int64_t>(*milli)) / static_cast<double>(kMilliUnits);
}

Result<double> parse_quantity(double quantity) {
  if (!std::isfinite(quantity) || quantity < 0 || quantity > kMostQuantity) {
    return std::unexpected(invalid_input(kQuantityOutOfRange));
  }
  const std::optional<double> rounded = round_quantity(quantity);
  if (!rounded) return std::unexpected(invalid_input(kQuantityOutOfRange));
  return *rounded;
}

Result<Amount> line_amount(double quantity, Amount unit_price) {
  const std::optional<Wide> milli = quantity_thousandths(quantity);
  if (!milli) return std::unexpected(unsafe_amount());
  const Wide product = *milli * unit_price;
  const Wide rounded = product >= 0 ? (product + kHalfMilliUnits) / kMilliUnits
                                    : -((-product + kHalfMilliUnits) / kMilliUnits);
  return safe_amount(rounded);
}

}  // namespace tavoro::core
