// Base 32 texts of bytes, five bits a character, most significant bit first.
// Two alphabets: RFC 4648's upper-case one (station keys, receipt signatures,
// internal data) and the Crockford digits without I, L, O and U (pairing codes).
// Decoders compare bytes exactly: no lower case, no look-alike letters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::core {

inline constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
inline constexpr std::string_view kCrockfordAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// RFC 4648 alphabet, without "=" padding; a last partial character is filled
// with zero bits.
std::string base32_encode(std::span<const std::uint8_t> bytes);
std::string base32_encode(std::string_view bytes);

// RFC 4648 alphabet, with or without trailing "=" padding (every trailing "="
// is dropped first). A byte comes out whenever eight bits have gathered; the
// bits left over at the end are dropped. Empty when a character is outside
// the alphabet.
std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text);

// RFC 4648 alphabet read in groups of 8 characters from the start, every
// trailing "=" dropped first: each group, a shorter last one too, gives 5 bytes,
// the bits its characters do not supply being zero. Station keys are read this
// way, so a key text's length decides how many bytes come out, not its bits.
std::optional<std::vector<std::uint8_t>> base32_decode_groups(std::string_view text);

// Crockford alphabet, no padding; a last partial character is filled with zero
// bits. Twenty bytes give exactly 32 characters.
std::string crockford_encode(std::span<const std::uint8_t> bytes);

// Crockford alphabet: a byte comes out whenever eight bits have gathered, the
// bits left over at the end are dropped. Empty when a character is outside the
// alphabet.
std::optional<std::vector<std::uint8_t>> crockford_decode(std::string_view text);

}  // namespace tavoro::core
