// The values of this computer's device identity: how a fresh device id and device
// secret are made from the secure random source, and which stored texts count as
// acceptable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::credentials {

inline constexpr std::size_t kDeviceSecretChars = 64;

// A UUID in any of its four usual text forms: 32 hexadecimal digits, the 36-character
// hyphenated form, that form in braces, or after "urn:uuid:" (any letter case).
bool is_acceptable_device_id(std::string_view text);
// Exactly 64 hexadecimal digits, either letter case.
bool is_acceptable_device_secret(std::string_view text);

// A random version-4 UUID, 36 characters, lower case, hyphenated; nothing when the
// random source fails.
std::optional<std::string> new_device_id();
// Two random version-4 UUIDs as 32 lower-case digits each, the first then the second.
std::optional<std::string> new_device_secret();

}  // namespace tavoro::desktop::credentials
