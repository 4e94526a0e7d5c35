// The hexadecimal writing shared by every digest; the digest itself is
// platform code (native/, wasm/).
#include "core/sha256.hpp"

namespace tavoro::core {

std::string to_hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

}  // namespace tavoro::core
