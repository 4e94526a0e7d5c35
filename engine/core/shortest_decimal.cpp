/*
 * Lets std::to_chars find the shortest round-trip digits, then splits its scientific text into
 * bare digits and a signed exponent.
 */
#include "core/shortest_decimal.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace tavoro::core {

ShortestDecimal shortest_decimal(double magnitude) {
  // Scientific form "d[.ddd]e[+-]x" with the fewest digits that read back.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e_pos = text.find('e');
  ShortestDecimal decimal;
  for (const char c : text.substr(0, e_pos)) {
    if (c != '.') decimal.digits.push_back(c);
  }
  // The digits start after the 'e' and its sign. For 1250 the text is "1.25e+03", giving digits
  // "125" and exponent 3; for 0.05 it is "5e-02", giving "5" and -2.
  for (const char c : text.substr(e_pos + 2)) decimal.exponent = decimal.exponent * 10 + (c - '0');
  if (text[e_pos + 1] == '-') decimal.exponent = -decimal.exponent;
  return decimal;
}

}  // namespace tavoro::core
