/*
 * Checks the encoder against known texts, the verifier and challenge against one fixed 32-byte
 * input, and fresh values by their length and relation alone, as random output has no constant to
 * compare with.
 */
#include "desktop/native_auth/pkce.hpp"

#include <gtest/gtest.h>

namespace tavoro::desktop::native_auth {
namespace {

std::string encode(std::string_view text) {
  return base64url_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Pkce, Base64urlFollowsRfc4648WithoutPadding) {
  EXPECT_EQ(encode(""), "");
  // One byte has 8 bits and fills two letters: 0x66 splits into 011001 (25, "Z") and 10 padded to
  // 100000 (32, "g").
  EXPECT_EQ(encode("f"), "Zg");
  EXPECT_EQ(encode("fo"), "Zm8");
  EXPECT_EQ(encode("foo"), "Zm9v");
  EXPECT_EQ(encode("foob"), "Zm9vYg");
  EXPECT_EQ(encode("fooba"), "Zm9vYmE");
  EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(encode("\xfb\xff\xbf"), "-_-_");  // the two letters that differ from base64
}

TEST(Pkce, MatchesTheS256ExampleOfRfc7636) {
  const std::array<std::uint8_t, kVerifierRandomBytes> bytes{
      116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
      22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
  const Pkce pkce = pkce_from_bytes(bytes);
  EXPECT_EQ(pkce.verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pkce.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, FreshValuesAre43CharactersAndDiffer) {
  auto a = make_pkce();
  auto b = make_pkce();
  // Stops the test here on failure, since the lines below dereference both optionals.
  ASSERT_TRUE(a && b);
  // 256 bits make 42 letters of six bits and one for the last four.
  EXPECT_EQ(a->verifier.size(), 43u);
  EXPECT_EQ(a->challenge.size(), 43u);
  EXPECT_EQ(a->challenge, pkce_challenge(a->verifier));
  EXPECT_NE(a->verifier, b->verifier);
}

}  // namespace
}  // namespace tavoro::desktop::native_auth
