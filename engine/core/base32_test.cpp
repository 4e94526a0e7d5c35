#include "core/base32.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::core {
namespace {

std::vector<std::uint8_t> base32_bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

struct Base32Vector {
  std::string_view bytes;
  std::string_view base32;     // printf %s BYTES | base32 | tr -d =
  std::string_view crockford;  // ... | tr A-Z2-7 0123456789ABCDEFGHJKMNPQRSTVWXYZ
};

// RFC 4648 section 10, checked with the commands beside the members.
constexpr Base32Vector kVectors[] = {
    {"", "", ""},
    {"f", "MY", "CR"},
    {"fo", "MZXQ", "CSQG"},
    {"foo", "MZXW6", "CSQPY"},
    {"foob", "MZXW6YQ", "CSQPYRG"},
    {"fooba", "MZXW6YTB", "CSQPYRK1"},
    {"foobar", "MZXW6YTBOI", "CSQPYRK1E8"},
};

TEST(Base32, Rfc4648VectorsBothWaysInBothAlphabets) {
  for (const auto& [bytes, base32, crockford] : kVectors) {
    EXPECT_EQ(base32_encode(bytes), base32) << bytes;
    EXPECT_EQ(base32_decode(base32), base32_bytes_of(bytes)) << bytes;
    EXPECT_EQ(crockford_encode(base32_bytes_of(bytes)), crockford) << bytes;
    EXPECT_EQ(crockford_decode(crockford), base32_bytes_of(bytes)) << bytes;
  }
}

TEST(Base32, DecodeTakesTextWithOrWithoutPadding) {
  EXPECT_EQ(base32_decode("MZXW6YTBOI======"), base32_bytes_of("foobar"));
  EXPECT_EQ(base32_decode("MZXW6YQ="), base32_bytes_of("foob"));
  EXPECT_EQ(base32_decode("MZXW6YQ"), base32_bytes_of("foob"));
}

TEST(Base32, DecodersRefuseCharactersOutsideTheirAlphabet) {
  // Lower case, the digits 0, 1, 8 and 9, and padding inside the text.
  for (const std::string_view text :
       {"mzxw6", "MZXW0", "MZXW1", "MZ8W", "MZ9W", "MY==MY", "MZ W6"}) {
    EXPECT_EQ(base32_decode(text), std::nullopt) << text;
    EXPECT_EQ(base32_decode_groups(text), std::nullopt) << text;
  }
  // The letters Crockford leaves out, lower case, and RFC letters of no digit.
  for (const std::string_view text : {"CSQI", "CSQL", "CSQO", "CSQU", "csqg", "CSQ-G", "CSQG="}) {
    EXPECT_EQ(crockford_decode(text), std::nullopt) << text;
  }
}

TEST(Base32, TwentyBytesAreThirtyTwoCrockfordCharacters) {
  std::vector<std::uint8_t> counting(20);
  for (std::size_t index = 0; index < counting.size(); ++index) {
    counting[index] = static_cast<std::uint8_t>(index);
  }
  const std::vector<std::uint8_t> all_ones(20, 0xFF);
  // printf '\x00\x01...\x13' | base32 | tr A-Z2-7 0123456789ABCDEFGHJKMNPQRSTVWXYZ
  EXPECT_EQ(crockford_encode(counting), "000G40R40M30E209185GR38E1W8124GK");
  EXPECT_EQ(crockford_encode(all_ones), "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
  EXPECT_EQ(crockford_decode("000G40R40M30E209185GR38E1W8124GK"), counting);
  EXPECT_EQ(crockford_decode("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"), all_ones);
}

TEST(Base32, GroupsGiveFiveBytesEachAndAStationKeyLeadsTheBytes) {
  // A short last group still gives 5 bytes, the missing bits zero.
  EXPECT_EQ(base32_decode_groups("MZXW"), (std::vector<std::uint8_t>{0x66, 0x6F, 0x60, 0, 0}));
  EXPECT_EQ(base32_decode_groups("MZXW===="), base32_decode_groups("MZXW"));
  EXPECT_EQ(base32_decode_groups(""), std::vector<std::uint8_t>{});
  // 32 bytes of 0xab: printf 'ab%.0s' $(seq 32) | xxd -r -p | base32 -w0
  const std::string_view key_text = "VOV2XK5LVOV2XK5LVOV2XK5LVOV2XK5LVOV2XK5LVOV2XK5LVOVQ====";
  const auto key = base32_decode_groups(key_text);
  ASSERT_TRUE(key.has_value());
  ASSERT_EQ(key->size(), 35U);
  EXPECT_EQ(std::vector<std::uint8_t>(key->begin(), key->begin() + 32),
            std::vector<std::uint8_t>(32, 0xAB));
  EXPECT_EQ(base32_decode_groups(key_text.substr(0, 52)), key);
  EXPECT_EQ(base32_decode(key_text), std::vector<std::uint8_t>(32, 0xAB));
}

}  // namespace
}  // namespace tavoro::core
