// Making and checking device ids and device secrets.
#include "desktop/credentials/device_identity.hpp"

#include <array>
#include <cstdint>

#include "desktop/platform/secure_random.hpp"

namespace tavoro::desktop::credentials {
namespace {

constexpr std::size_t kUuidBytes = 16;
constexpr std::size_t kUuidSimpleChars = 32;
constexpr std::size_t kUuidHyphenatedChars = 36;
constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool all_hex(std::string_view text) {
  for (char c : text) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != kUuidHyphenatedChars) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// 16 random bytes with the version (4) and variant (RFC 9562) bits set.
std::optional<std::array<std::uint8_t, kUuidBytes>> random_uuid_bytes() {
  std::array<std::uint8_t, kUuidBytes> bytes{};
  if (!platform::fill_secure_random(bytes)) return std::nullopt;
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return bytes;
}

std::optional<std::string> random_uuid_text(bool hyphenated) {
  auto bytes = random_uuid_bytes();
  if (!bytes) return std::nullopt;
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) text += '-';
    text += kDigits[(*bytes)[i] >> 4];
    text += kDigits[(*bytes)[i] & 0x0F];
  }
  return text;
}

}  // namespace

bool is_acceptable_device_id(std::string_view text) {
  switch (text.size()) {
    case kUuidSimpleChars:
      return all_hex(text);
    case kUuidHyphenatedChars:
      return is_hyphenated_uuid(text);
    case kUuidHyphenatedChars + 2:
      return text.front() == '{' && text.back() == '}' &&
             is_hyphenated_uuid(text.substr(1, kUuidHyphenatedChars));
    case kUuidHyphenatedChars + kUrnPrefix.size():
      return equals_ignoring_ascii_case(text.substr(0, kUrnPrefix.size()), kUrnPrefix) &&
             is_hyphenated_uuid(text.substr(kUrnPrefix.size()));
    default:
      return false;
  }
}

bool is_acceptable_device_secret(std::string_view text) {
  return text.size() == kDeviceSecretChars && all_hex(text);
}

std::optional<std::string> new_device_id() {
  return random_uuid_text(true);
}

std::optional<std::string> new_device_secret() {
  auto first = random_uuid_text(false);
  auto second = random_uuid_text(false);
  if (!first || !second) return std::nullopt;
  return *first + *second;
}

}  // namespace tavoro::desktop::credentials
