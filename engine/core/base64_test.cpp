#include "core/base64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavoro::core {
namespace {

std::vector<std::uint8_t> base64_bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(Base64, Rfc4648VectorsBothWays) {
  struct Base64Vector {
    std::string_view bytes;
    std::string_view text;  // printf %s BYTES | base64
  };
  constexpr Base64Vector vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},  // printf '\xfb\xff' | base64
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), base64_bytes_of(bytes)) << text;
  }
}

TEST(Base64, DecodeIsStrict) {
  for (const std::string_view text : {
           "Zg",        // no padding
           "Zg=",       // short padding
           "Zm9vY",     // length not a multiple of 4
           "Z===",      // three padding characters
           "====",      // padding alone
           "Zg==Zg==",  // padding inside the text
           "Zm9-",      // URL-safe alphabet
           "Zm9_",      //
           "Zm 9v",     // white space
           "Zm9v\n",    //
           " Zm9v",     //
           "Zg===",     // padding past the block
           "=Zm9",      // padding first
           "Zh==",      // unused bits under the padding set
           "Zm9=",      //
       }) {
    EXPECT_EQ(base64_decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace tavoro::core
