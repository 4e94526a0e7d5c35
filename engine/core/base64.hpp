// Standard base64 (RFC 4648: A to Z, a to z, 0 to 9, "+", "/") with "="
// padding, as sealed texts travel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::core {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Strict: the length is a multiple of 4, every character is of the alphabet,
// "=" only as the last one or two characters, and the bits the padding leaves
// unused are zero, so every byte string has exactly one accepted text. Empty
// on any breach.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
// The same, with the bytes held in a string, for callers that treat them as such.
std::optional<std::string> base64_decode_text(std::string_view text);

}  // namespace tavoro::core
