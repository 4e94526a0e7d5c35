// Version-4 UUIDs and their hyphenated text.
#include "desktop/platform/uuid.hpp"

#include "core/identifier.hpp"

#include <cstddef>

namespace tavoro::desktop::platform {
namespace {

// 32 hexadecimal digits and 4 hyphens.
constexpr std::size_t kUuidTextLength = 36;

constexpr bool is_hyphen_position(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}

std::optional<std::uint8_t> uuid_hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<Uuid> new_uuid_v4(RandomSource& random) {
  Uuid uuid{};
  // A true result from fill means failure, so a half-filled value is dropped instead of being
  // stamped as a UUID.
  if (random.fill(uuid)) return std::nullopt;
  core::mark_uuid_v4(uuid);
  return uuid;
}

std::string format_uuid(const Uuid& uuid) {
  return core::uuid_text(uuid);
}

std::optional<Uuid> parse_hyphenated_uuid(std::string_view text) {
  if (text.size() != kUuidTextLength) return std::nullopt;
  Uuid uuid{};
  // Counts digits only, since hyphens skip the increment. With the length fixed at 36 and four
  // hyphens required, it ends at 32, which keeps nibble / 2 within the 16 bytes.
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_hyphen_position(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const std::optional<std::uint8_t> value = uuid_hex_value(text[i]);
    if (!value) return std::nullopt;
    std::uint8_t& byte = uuid[nibble / 2];
    // An even digit sets the high half and an odd one fills the low half: for "9a" the byte
    // becomes 0x90, then 0x90 | 0x0a = 0x9a.
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *value << 4 : byte | *value);
    ++nibble;
  }
  return uuid;
}

}  // namespace tavoro::desktop::platform
