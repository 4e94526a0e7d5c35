// Making and checking device ids and device secrets.
#include "desktop/credentials/device_identity.hpp"

#include <array>
#include <cstdint>

#include "db/base/text_util.hpp"
#include "desktop/platform/random_source.hpp"
#include "desktop/platform/uuid.hpp"

namespace tavoro::desktop::credentials {
namespace {

// Makes device ids and secrets from random version-4 UUIDs and checks stored texts by length first
// and content second. Both makers go through `random_uuid_text`, and a failing random source comes
// out as an empty optional rather than a weaker value. The checks only answer yes or no and never
// rewrite the text.
constexpr std::size_t kUuidSimpleChars = 32;
constexpr std::size_t kUuidHyphenatedChars = 36;
constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool all_hex(std::string_view text) {
  // True for an empty text, so callers settle the length first.
  for (char c : text) {
    if (!db::is_hex_digit(c)) return false;
  }
  return true;
}

bool is_hyphenated_uuid(std::string_view text) {
  return platform::parse_hyphenated_uuid(text).has_value();
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return db::ascii_lower(a) == db::ascii_lower(b);
}

// A random version-4 UUID, hyphenated or as 32 plain digits.
std::optional<std::string> random_uuid_text(bool hyphenated) {
  const auto uuid = platform::new_uuid_v4(platform::secure_random());
  if (!uuid) return std::nullopt;
  std::string text = platform::format_uuid(*uuid);
  // Dropping the four hyphens turns 36 characters into 32.
  if (!hyphenated) std::erase(text, '-');
  return text;
}

}  // namespace

bool is_acceptable_device_id(std::string_view text) {
  // The accepted lengths are 32, 36, 36 + 2 = 38 and 36 + 9 = 45. They all differ, so the length
  // alone picks the one form to check.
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
  // Both halves are needed: 32 + 32 digits give the 64 that `is_acceptable_device_secret` demands.
  if (!first || !second) return std::nullopt;
  return *first + *second;
}

}  // namespace tavoro::desktop::credentials
