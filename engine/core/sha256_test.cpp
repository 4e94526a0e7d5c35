/*
 * Runs the same known messages through the engine's sha256 and the portable version, so each is
 * held to the published digest and thereby to the other. The hexadecimal writer and the HMAC and
 * HKDF functions are checked with vectors of their own.
 */
#include "core/sha256.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sha256_portable.hpp"

namespace tavoro::core {
namespace {

struct KnownAnswer {
  std::string message;
  std::string_view digest_hex;
};

// FIPS 180-4 example messages, including ones whose padding spills into a
// second block (448 bits) and that span two blocks (896 bits).
std::vector<KnownAnswer> known_answers() {
  // The 56-byte message needs 56 + 1 + 8 = 65 bytes with padding, one more than a block. The
  // million letters are exactly 15625 blocks, so the last block holds nothing but padding and
  // length.
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, KnownAnswersFromBothImplementations) {
  for (const auto& [message, digest_hex] : known_answers()) {
    EXPECT_EQ(to_hex_lower(sha256(message)), digest_hex) << message.size() << " bytes";
    EXPECT_EQ(to_hex_lower(sha256_portable(message)), digest_hex) << message.size() << " bytes";
  }
}

TEST(Sha256, HexIsLowerCaseTwoDigitsPerByte) {
  // 0x00 and 0x0f show that leading zeros are kept, and 0xa0 that the high digit comes first.
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(to_hex_lower(bytes), "000fa0ff");
  EXPECT_EQ(to_hex_lower({}), "");
}

TEST(Sha256, KeyedConstructionsMatchPublishedVectors) {
  const std::string jefe = "Jefe";
  // The key parameter is a span of bytes while the message is a string view, so the text is copied
  // into a byte vector.
  const std::vector<std::uint8_t> key(jefe.begin(), jefe.end());
  EXPECT_EQ(to_hex_lower(hmac_sha256(key, "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key longer than one block is hashed first.
  const std::vector<std::uint8_t> long_key(131, 0xaa);
  EXPECT_EQ(
      to_hex_lower(hmac_sha256(long_key, "Test Using Larger Than Block-Size Key - Hash Key First")),
      "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  // Empty salt and info; the first 32 bytes of the published 42.
  EXPECT_EQ(to_hex_lower(hkdf_sha256(std::string(22, '\x0b'), "")),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
}

}  // namespace
}  // namespace tavoro::core
