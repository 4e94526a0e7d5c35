/*
 * Hashes a UTF-8 key as UTF-16 code units into four 32-bit lanes and returns them as 32
 * hexadecimal characters. The same text gives the same id, and any change to constants, step order
 * or decoding changes the ids.
 */
#include "core/stable_id.hpp"

#include <array>
#include <cstdint>

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

struct Cyrb128 {
  std::uint32_t h1 = 1779033703U;
  std::uint32_t h2 = 3144134277U;
  std::uint32_t h3 = 1013904242U;
  std::uint32_t h4 = 2773480762U;

  // Each lane uses the lanes already updated in this step, as the published
  // hash does; unsigned arithmetic gives the products modulo 2^32.
  void mix(std::uint32_t unit) {
    h1 = h2 ^ ((h1 ^ unit) * 597399067U);
    h2 = h3 ^ ((h2 ^ unit) * 2869860233U);
    h3 = h4 ^ ((h3 ^ unit) * 951274213U);
    h4 = h1 ^ ((h4 ^ unit) * 2716044179U);
  }

  void finish() {
    h1 = (h3 ^ (h1 >> 18U)) * 597399067U;
    h2 = (h4 ^ (h2 >> 22U)) * 2869860233U;
    h3 = (h1 ^ (h3 >> 17U)) * 951274213U;
    h4 = (h2 ^ (h4 >> 19U)) * 2716044179U;
    // The first lane gathers all four before it is folded into the others, so this line must come
    // first.
    h1 ^= h2 ^ h3 ^ h4;
    h2 ^= h1;
    h3 ^= h1;
    h4 ^= h1;
  }
};

void append_lane_hex(std::string& out, std::uint32_t lane) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Starts at the top four bits, so leading zeros are kept and a lane always takes 8 characters.
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(lane >> shift) & 0xFU];
}

}  // namespace

std::string stable_id(std::string_view key_text) {
  Cyrb128 hash;
  for (std::size_t pos = 0; pos < key_text.size();) {
    const DecodedChar decoded = decode_utf8(key_text, pos);
    pos += decoded.length_bytes;
    const char32_t code_point = decoded.code_point;
    if (code_point > 0xFFFF) {
      // Splits a code point beyond 16 bits into a surrogate pair: U+1F600 leaves 0xF600, which
      // gives 0xD83D and 0xDE00.
      const std::uint32_t above = static_cast<std::uint32_t>(code_point) - 0x10000U;
      hash.mix(0xD800U + (above >> 10U));
      hash.mix(0xDC00U + (above & 0x3FFU));
    } else {
      hash.mix(static_cast<std::uint32_t>(code_point));
    }
  }
  hash.finish();
  std::string id;
  id.reserve(32);
  for (const std::uint32_t lane : {hash.h1, hash.h2, hash.h3, hash.h4}) append_lane_hex(id, lane);
  return id;
}

}  // namespace tavoro::core
