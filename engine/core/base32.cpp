/*
 * Converts between bytes and five-bit characters by passing bits through a small integer buffer.
 * Both alphabets share one encoder and one streaming decoder, which looks characters up in reverse
 * tables built at compile time. Reading in groups has its own loop, because it fills missing bits
 * with zeros instead of dropping leftovers. Only the RFC 4648 decoders strip trailing padding; in
 * Crockford text "=" is refused like any other foreign character.
 */
#include "core/base32.hpp"

#include <array>

namespace tavoro::core {
namespace {

constexpr int kNotBase32Digit = -1;

using DigitValues = std::array<int, 256>;

constexpr DigitValues digit_values(std::string_view alphabet) {
  DigitValues table{};
  table.fill(kNotBase32Digit);
  for (std::size_t value = 0; value < alphabet.size(); ++value) {
    // The cast keeps the index within 0 to 255 where char is signed.
    table[static_cast<unsigned char>(alphabet[value])] = static_cast<int>(value);
  }
  return table;
}

constexpr DigitValues kBase32Values = digit_values(kBase32Alphabet);
constexpr DigitValues kCrockfordValues = digit_values(kCrockfordAlphabet);

std::string encode_five_bits(std::span<const std::uint8_t> bytes, std::string_view alphabet) {
  std::string text;
  // Adding 4 rounds up: one byte needs (8 + 4) / 5 = 2 characters.
  text.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const std::uint8_t byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      text.push_back(alphabet[(buffer >> bits) & 0x1F]);
    }
    // At most 4 unused bits stay behind, so the next shift by 8 cannot overflow the buffer.
    buffer &= (1U << bits) - 1;
  }
  // For "f", 01100110, the loop writes 01100 as "M"; the remaining 110 becomes 11000, which is
  // "Y".
  if (bits > 0) text.push_back(alphabet[(buffer << (5 - bits)) & 0x1F]);
  return text;
}

std::optional<std::vector<std::uint8_t>> decode_five_bits(std::string_view text,
                                                          const DigitValues& values) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 5 / 8);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char character : text) {
    const int value = values[static_cast<unsigned char>(character)];
    if (value == kNotBase32Digit) return std::nullopt;
    buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
    bits += 5;
    // At most 7 bits wait here, so five more complete one byte at most and no loop is needed.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
      buffer &= (1U << bits) - 1;
    }
  }
  return bytes;
}

std::string_view without_trailing_padding(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string base32_encode(std::span<const std::uint8_t> bytes) {
  return encode_five_bits(bytes, kBase32Alphabet);
}

std::string base32_encode(std::string_view bytes) {
  return base32_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text) {
  return decode_five_bits(without_trailing_padding(text), kBase32Values);
}

std::optional<std::vector<std::uint8_t>> base32_decode_groups(std::string_view text) {
  constexpr std::size_t group_chars = 8;
  constexpr std::size_t group_bytes = 5;
  text = without_trailing_padding(text);
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + group_chars - 1) / group_chars * group_bytes);
  for (std::size_t start = 0; start < text.size(); start += group_chars) {
    const std::string_view group = text.substr(start, group_chars);
    std::uint64_t bits = 0;
    // Runs through all 8 places even in a short group, so that its bits end up at the top of the
    // 40.
    for (std::size_t index = 0; index < group_chars; ++index) {
      int value = 0;
      if (index < group.size()) {
        value = kBase32Values[static_cast<unsigned char>(group[index])];
        if (value == kNotBase32Digit) return std::nullopt;
      }
      bits = (bits << 5) | static_cast<std::uint64_t>(value);
    }
    for (std::size_t index = 0; index < group_bytes; ++index) {
      bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * (group_bytes - 1 - index))));
    }
  }
  return bytes;
}

std::string crockford_encode(std::span<const std::uint8_t> bytes) {
  return encode_five_bits(bytes, kCrockfordAlphabet);
}

std::optional<std::vector<std::uint8_t>> crockford_decode(std::string_view text) {
  return decode_five_bits(text, kCrockfordValues);
}

}  // namespace tavoro::core
