/*
 * Checks that generated UUIDs carry the version and variant bits, survive a trip through text and
 * back, and that the parser takes no other spelling. The round trip draws from secure_random(), so
 * it can test only properties of the result. Where an exact text is expected, ScriptedRandom
 * supplies known bytes. The last test covers random_alphanumeric with the same scripted source.
 */
#include "desktop/platform/uuid.hpp"

#include <gtest/gtest.h>

#include "desktop/platform/testing/scripted_random.hpp"

namespace tavoro::desktop::platform {
namespace {

TEST(Uuid, NewTokensAreVersion4AndRoundTrip) {
  const std::optional<Uuid> a = new_uuid_v4(secure_random());
  const std::optional<Uuid> b = new_uuid_v4(secure_random());
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  const std::string text = format_uuid(*a);
  EXPECT_EQ(text.size(), 36u);
  // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version. Index 19 opens the
  // fourth, where the variant bits 10xx leave only 8, 9, a or b.
  EXPECT_EQ(text[14], '4');
  EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos);
  EXPECT_EQ(parse_hyphenated_uuid(text), a);
}

TEST(Uuid, VersionBitsAreSetOverAnyRandomBytes) {
  testing::ScriptedRandom random{{0xFF}};
  // From all-ones input, byte 6 turns from ff to 4f and byte 8 from ff to bf; the other bytes stay
  // as drawn.
  EXPECT_EQ(format_uuid(*new_uuid_v4(random)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  random.failing = true;
  EXPECT_EQ(new_uuid_v4(random), std::nullopt);
}

TEST(Uuid, OnlyTheHyphenatedFormParses) {
  const Uuid expected{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x4d, 0xef,
                      0x81, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(parse_hyphenated_uuid("12345678-9abc-4def-8123-456789abcdef"), expected);
  EXPECT_EQ(parse_hyphenated_uuid("12345678-9ABC-4DEF-8123-456789ABCDEF"), expected);
  // The last text is 36 bytes long because its final character takes two, so it passes the length
  // check and must fail on the digits.
  for (const char* bad : {
           "",
           "123456789abc4def8123456789abcdef",        // simple form
           "{12345678-9abc-4def-8123-456789abcdef}",  // braced
           "12345678-9abc-4def-8123-456789abcde",     // 35 characters
           "12345678-9abc-4def-8123-456789abcdef0",   // 37 characters
           "1234567-89abc-4def-8123-456789abcdef",    // hyphen moved
           "12345678-9abc-4def-8123-456789abcdeg",    // not hexadecimal
           "12345678-9abc-4def-8123+456789abcdef",
           "12345678-9abc-4def-8123-456789abcd\xc3\xa9",
       }) {
    EXPECT_EQ(parse_hyphenated_uuid(bad), std::nullopt) << bad;
  }
}

TEST(RandomAlphanumeric, MapsBytesEvenlyAndRedrawsTheTopOfTheRange) {
  // 0 → 'A', 61 → '9', 62 → 'A' again; 248 and above are drawn again.
  testing::ScriptedRandom random{{0, 248, 61, 255, 62, 26}};
  // Six bytes yield four characters because 248 and 255 are skipped. 248 is 4 × 62, so each
  // character has four byte values; 26 gives 'a'.
  EXPECT_EQ(random_alphanumeric(random, 4), "A9Aa");
}

}  // namespace
}  // namespace tavoro::desktop::platform
