// A decimal number written as text ("-1200.05"), cut into its sign, its whole
// digits and its fraction, for the readers that turn such text into whole
// minor units or thousandths without going through floating point.
#pragma once

#include <string_view>

namespace tavoro::core {

struct DecimalText {
  bool negative = false;
  std::string_view whole;     // before the first point
  std::string_view fraction;  // after it; empty when there is none
  bool has_point = false;
};

// One leading minus is the sign; nothing else is checked.
DecimalText split_decimal_text(std::string_view text);

// True for text made of ASCII digits only (and for empty text).
bool all_ascii_digits(std::string_view text);

}  // namespace tavoro::core
