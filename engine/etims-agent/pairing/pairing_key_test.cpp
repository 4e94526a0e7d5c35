/*
 * Checks the pairing cipher and the code format against fixed values, so that two computers with
 * the same code keep arriving at the same key and sealed layout. A secret of counting bytes and a
 * counting nonce make the results repeatable, and the expected hex comes from outside this code.
 * The remaining tests change one thing at a time in sealed bytes, secrets or typed codes and
 * expect a refusal.
 */
#include "etims-agent/pairing/pairing_key.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sha256.hpp"

namespace tavoro::etims {
namespace {

// The secret text of the bytes 0x00 to 0x13.
constexpr std::string_view kCountingSecret = "000M51B20U30E643615MJ48D4B5417RC";

std::string pairing_hex(const std::vector<std::uint8_t>& bytes) {
  return core::to_hex_lower(bytes);
}

// Bytes 0, 1, 2 and so on; a count of 12 gives the nonce 00 to 0b that begins the expected hex.
std::vector<std::uint8_t> counting_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST(PairingKey, TheKeyIsSha256OfTheLabelAndTheSecretBytes) {
  // key: (printf 'tavoro-etims-pair-1'; printf '\x00\x01...\x13') | openssl dgst -sha256
  //   = e071dd0ee81e5e0faa4d1055fc52f4506f47c399bfe1db4652a493624e9e5d28
  // sealed: python3 -c "from cryptography.hazmat.primitives.ciphers.aead import AESGCM;
  //   print(AESGCM(bytes.fromhex('e071…5d28')).encrypt(bytes(range(12)), b'abc', None).hex())"
  auto cipher = derive_pairing_key(kCountingSecret);
  ASSERT_TRUE(cipher);
  const auto nonce = counting_bytes(12);
  const auto sealed = cipher->seal(nonce, "abc");
  ASSERT_TRUE(sealed);
  // The first 24 hex digits are the nonce, the next 6 the ciphertext of "abc" and the last 32 the
  // tag.
  EXPECT_EQ(pairing_hex(*sealed),
            "000102030405060708090a0b"
            "e2e8726dc7d26f4fcf93cc96a12b1c63a17fef");
  const auto opened = cipher->open(*sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->view(), "abc");
}

TEST(PairingKey, TheCipherIsAes256GcmWithoutAssociatedData) {
  // The published AES-256 GCM test vectors whose key, nonce and
  // (for the second) plaintext are all zero.
  const PairingCipher cipher(std::array<std::uint8_t, 32>{});
  const std::vector<std::uint8_t> nonce(12, 0);
  // substr(24) skips the 12 nonce bytes in hex. With an empty plaintext just the 16-byte tag
  // remains.
  EXPECT_EQ(pairing_hex(*cipher.seal(nonce, "")).substr(24), "530f8afbc74536b9a963b4f1c4cb738b");
  EXPECT_EQ(pairing_hex(*cipher.seal(nonce, std::string(16, '\0'))).substr(24),
            "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
}

TEST(PairingKey, AnyChangedByteOrAnotherSecretFailsToOpen) {
  auto cipher = derive_pairing_key(kCountingSecret);
  ASSERT_TRUE(cipher);
  const auto sealed = *cipher->seal(counting_bytes(12), "device data");
  // The first and last nonce bytes, the first ciphertext byte and the last tag byte: a flipped bit
  // in any of the three parts has to fail.
  for (std::size_t at : {std::size_t{0}, std::size_t{11}, std::size_t{12}, sealed.size() - 1}) {
    auto changed = sealed;
    changed[at] ^= 0x01;
    EXPECT_FALSE(cipher->open(changed)) << at;
  }
  // 27 bytes is one less than a nonce and a tag together, so this is refused for its length before
  // any decryption.
  EXPECT_FALSE(cipher->open(std::vector<std::uint8_t>(sealed.begin(), sealed.begin() + 27)));
  // Only the first character differs, which changes the first secret byte from 0x00 to 0x08 and so
  // the whole key.
  auto other = derive_pairing_key("100G40R40M30E209185GR38E1W8124GK");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->open(sealed));
}

TEST(PairingKey, OnlyThirtyTwoAlphabetCharactersMakeAKey) {
  const std::string secret(kCountingSecret);
  // One character too few, one too many, lower case, the letters the alphabet leaves out, a blank
  // and an empty text. Unlike a typed code, the secret is not normalised here.
  for (const std::string& bad :
       {secret.substr(1), secret + "0", std::string("002y05q78a09a152269kr51g2l2416qp"),
        "I" + secret.substr(1), "L" + secret.substr(1), "O" + secret.substr(1),
        "U" + secret.substr(1), " " + secret.substr(1), std::string()}) {
    auto cipher = derive_pairing_key(bad);
    ASSERT_FALSE(cipher) << bad;
    EXPECT_EQ(cipher.error(), EtimsAgentError::invalid_input(std::string(kInvalidPairingCode)));
  }
}

TEST(PairingCode, TypedCodesAreNormalisedAndShownInGroups) {
  const std::string code = "ABCD1234" + std::string(kCountingSecret);
  const std::string grouped = grouped_pairing_code(code);
  EXPECT_EQ(grouped, "ABCD-1234-000G-40R4-0M30-E209-185G-R38E-1W81-24GK");
  struct Case {
    std::string typed;
    bool reads;
  };
  // The "ABCD_1234" entry still has 40 characters, as 9 + 31, so it is the underscore that is
  // refused and not the length. Lower-case "l" and "u" show that upper-casing does not turn an
  // excluded letter into an accepted one.
  const std::vector<Case> cases{
      {grouped, true},
      {code, true},
      {"abcd-1234 000g-40r4\t0m30-e209-185g-r38e-1w81-24gk\n", true},
      {code.substr(1), false},  // 39
      {code + "0", false},      // 41
      {"I" + code.substr(1), false},
      {"l" + code.substr(1), false},
      {"O" + code.substr(1), false},
      {"u" + code.substr(1), false},
      {"ABCD_1234" + code.substr(9), false},
  };
  for (const auto& [typed, reads] : cases) {
    const auto normalized = normalized_pairing_code(typed);
    EXPECT_EQ(normalized.has_value(), reads) << typed;
    if (reads) {
      EXPECT_EQ(*normalized, code) << typed;
    }
  }
}

}  // namespace
}  // namespace tavoro::etims
