/*
 * Decides whether an outside text may serve as a record id, and turns 16 bytes into the text of a
 * version-4 UUID. For a new id mark_uuid_v4 has to run before uuid_text, which writes the bytes as
 * they are.
 */
#include "core/identifier.hpp"

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

Status check_identifier(std::string_view text) {
  // The length is settled before the scan, so an overlong text is not walked at all.
  bool ok = !text.empty() && text.size() <= kMaxIdentifierBytes;
  for (std::size_t pos = 0; ok && pos < text.size();) {
    // Ids are nearly always ASCII: a byte below 0x80 is its own code point.
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      ok = !is_control(byte);
      ++pos;
      continue;
    }
    // This branch does not move pos itself: the loop relies on next_code_point to step past the
    // sequence.
    const auto code = next_code_point(text, pos);
    ok = code && !is_control(*code);
  }
  if (ok) return {};
  return std::unexpected(invalid_input("Identifier must contain 1 to 256 printable characters"));
}

void mark_uuid_v4(UuidBytes& bytes) {
  // Only the high four bits of byte 6 and the high two of byte 8 change: 0xFF becomes 0x4F and
  // 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
}

std::string uuid_text(const UuidBytes& bytes) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10: 32 digits and 4 hyphens make the 36 reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace tavoro::core
