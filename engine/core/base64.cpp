/*
 * Packs each three bytes into a 24-bit number and writes it as four 6-bit digits, and reverses
 * this on decoding. Both directions rest on one alphabet: the encoder indexes it directly, the
 * decoder uses a reverse table derived from it. The string overloads only convert between
 * character and byte views around the byte versions.
 */
#include "core/base64.hpp"

#include <array>

namespace tavoro::core {
namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotBase64Digit = -1;

// Built at compile time from the alphabet, so the two can't disagree. With 256 entries, an
// unsigned char index is in range for each possible byte.
constexpr std::array<int, 256> kBase64Values = [] {
  std::array<int, 256> table{};
  table.fill(kNotBase64Digit);
  for (std::size_t value = 0; value < kBase64Alphabet.size(); ++value) {
    table[static_cast<unsigned char>(kBase64Alphabet[value])] = static_cast<int>(value);
  }
  return table;
}();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const std::uint32_t triple = (std::uint32_t{bytes[index]} << 16) |
                                 (std::uint32_t{bytes[index + 1]} << 8) | bytes[index + 2];
    text.push_back(kBase64Alphabet[(triple >> 18) & 0x3F]);
    text.push_back(kBase64Alphabet[(triple >> 12) & 0x3F]);
    text.push_back(kBase64Alphabet[(triple >> 6) & 0x3F]);
    text.push_back(kBase64Alphabet[triple & 0x3F]);
  }
  const std::size_t left = bytes.size() - index;
  if (left > 0) {
    // One or two leftover bytes fill the top of the triple and the rest stays zero. "f" (0x66)
    // gives 0x660000, digits 25 and 32, so "Zg==".
    std::uint32_t triple = std::uint32_t{bytes[index]} << 16;
    if (left == 2) triple |= std::uint32_t{bytes[index + 1]} << 8;
    text.push_back(kBase64Alphabet[(triple >> 18) & 0x3F]);
    text.push_back(kBase64Alphabet[(triple >> 12) & 0x3F]);
    text.push_back(left == 2 ? kBase64Alphabet[(triple >> 6) & 0x3F] : '=');
    text.push_back('=');
  }
  return text;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  // Counts at most two. Any other "=" lands among the data characters and fails the table lookup,
  // as in "Z===" or "Zg=a".
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t start = 0; start < text.size(); start += 4) {
    const bool last_quad = start + 4 == text.size();
    const std::size_t data_chars = last_quad ? 4 - padding : 4;
    std::uint32_t quad = 0;
    for (std::size_t index = 0; index < 4; ++index) {
      int value = 0;
      if (index < data_chars) {
        value = kBase64Values[static_cast<unsigned char>(text[start + index])];
        if (value == kNotBase64Digit) return std::nullopt;
      }
      quad = (quad << 6) | static_cast<std::uint32_t>(value);
    }
    // Two to four data characters carry one to three bytes. For "Zh==" the mask is 0xFFFF and h
    // (33) leaves bit 12 set, so it is refused. A full quad has mask 0.
    const std::size_t out_bytes = data_chars - 1;
    // Unused bits under the padding must be zero, so the text is canonical.
    const std::uint32_t unused_mask = (1U << (8 * (3 - out_bytes))) - 1;
    if ((quad & unused_mask) != 0) return std::nullopt;
    for (std::size_t index = 0; index < out_bytes; ++index) {
      bytes.push_back(static_cast<std::uint8_t>(quad >> (16 - 8 * index)));
    }
  }
  return bytes;
}

std::optional<std::string> base64_decode_text(std::string_view text) {
  auto bytes = base64_decode(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace tavoro::core
