// The pairing code and the key it carries. The code is the ledger's pairing id
// (8 characters) and a 20-byte secret in the pairing alphabet (32 characters);
// the secret never reaches the ledger, and the key both computers derive from
// it seals the device data the ledger relays, so the ledger cannot open it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/secret_text.hpp"

namespace tavoro::etims {

inline constexpr std::size_t kPairingIdChars = 8;
inline constexpr std::size_t kPairingSecretBytes = 20;
inline constexpr std::size_t kPairingSecretChars = 32;
inline constexpr std::size_t kPairingCodeChars = kPairingIdChars + kPairingSecretChars;
inline constexpr std::size_t kPairingNonceBytes = 12;
inline constexpr std::size_t kPairingTagBytes = 16;
// Fed to SHA-256 before the secret; the same on every computer.
inline constexpr std::string_view kPairingLabel = "tavoro-etims-pair-1";
static_assert(kPairingLabel.size() == 19);

inline constexpr std::string_view kInvalidPairingCode =
    "The pairing code is not valid. Check it and try again.";

// True when every byte is one of the pairing alphabet's (exact: no lower case,
// no look-alike letters).
bool in_pairing_alphabet(std::string_view text);

// The code as the master shows it: groups of 4 joined by "-".
std::string grouped_pairing_code(std::string_view code);
// The code as typed: white space and "-" dropped, upper-cased; none unless
// then 40 characters of the alphabet.
std::optional<std::string> normalized_pairing_code(std::string_view typed);

// AES-256-GCM with the pairing key, no associated data. The key is wiped when
// the cipher goes.
class PairingCipher {
 public:
  explicit PairingCipher(const std::array<std::uint8_t, 32>& key) : key_(key) {}
  PairingCipher(const PairingCipher& other) = delete;
  PairingCipher& operator=(const PairingCipher&) = delete;
  PairingCipher(PairingCipher&& other) noexcept;
  PairingCipher& operator=(PairingCipher&&) = delete;
  ~PairingCipher();

  // The nonce, the ciphertext and the tag; none when the cipher fails.
  std::optional<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> nonce,
                                                std::string_view plaintext) const;
  // The plaintext of nonce, ciphertext and tag; none when the tag does not
  // verify (compared in constant time) or the input is too short.
  std::optional<SecretText> open(std::span<const std::uint8_t> sealed) const;

 private:
  std::array<std::uint8_t, 32> key_;
};

// The cipher of SHA-256 over the label and the secret's 20 bytes; INVALID_INPUT
// with the invalid-code sentence unless the secret is 32 alphabet characters.
AgentResult<PairingCipher> derive_pairing_key(std::string_view secret_text);

}  // namespace tavoro::etims
