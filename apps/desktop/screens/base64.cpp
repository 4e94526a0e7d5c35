// Strict standard base64 decoding.
#include "desktop/screens/base64.hpp"

#include <cstdint>

namespace tavoro::desktop::screens {
namespace {

// Real values run from 0 to 63, so -1 cannot be mistaken for one.
constexpr int kNotBase64 = -1;

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotBase64;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const std::string_view quad = text.substr(at, 4);
    // Padding is counted in the last group only: "Zg==" gives 2 and "Zm8=" gives 1. Any other '='
    // reaches sextet and is refused.
    const std::size_t padding = !last ? 0 : quad[3] != '=' ? 0 : quad[2] != '=' ? 1 : 2;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 - padding; ++i) {
      const int value = sextet(quad[i]);
      if (value == kNotBase64) return std::nullopt;
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    // Lines the bits up as a full 24-bit group. "Zg==" gives 25 and 32, so 0x660, shifted by 12 to
    // 0x660000: the top byte is 'f' and the rest is zero. "Zh==" would leave 0x1000 behind and is
    // refused.
    bits <<= 6 * padding;
    // Bits that padding leaves over must be zero, so each byte string has one text.
    if (padding == 1 && (bits & 0xFFU) != 0) return std::nullopt;
    if (padding == 2 && (bits & 0xFFFFU) != 0) return std::nullopt;
    for (std::size_t i = 0; i < 3 - padding; ++i) {
      out += static_cast<char>((bits >> (16 - 8 * i)) & 0xFFU);
    }
  }
  return out;
}

}  // namespace tavoro::desktop::screens
