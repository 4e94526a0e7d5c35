// The fewest decimal digits that read back as a given double, with the
// exponent of the first: the one source of the digits every JSON writer of
// the engine lays out in its own form.
#pragma once

#include <string>

namespace tavoro::core {

// The value is d1.d2d3... x 10^exponent; digits has no leading or trailing zero.
struct ShortestDecimal {
  std::string digits;
  int exponent = 0;
};

// For a finite magnitude above zero.
ShortestDecimal shortest_decimal(double magnitude);

}  // namespace tavoro::core
