/*
 * Checks decoding against known pairs of text and bytes, then checks that near misses are refused
 * rather than repaired.
 */
#include "desktop/screens/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavoro::desktop::screens {
namespace {

TEST(Base64Decode, DecodesTheRfc4648Vectors) {
  // The last pair covers the two symbols of the alphabet: 62, 63, 62, 63 regroup into the bytes
  // fb, ff, bf.
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"Zg==", "f"},
                                                         {"Zm8=", "fo"},
                                                         {"Zm9v", "foo"},
                                                         {"Zm9vYg==", "foob"},
                                                         {"Zm9vYmE=", "fooba"},
                                                         {"Zm9vYmFy", "foobar"},
                                                         {"+/+/", "\xfb\xff\xbf"}};
  for (const auto& [text, bytes] : vectors) {
    EXPECT_EQ(base64_decode(text), std::optional<std::string>(bytes)) << text;
  }
}

TEST(Base64Decode, RefusesTextThatIsNotCanonicalStandardBase64) {
  // "Zh==" and "Zm9=" have the right length and alphabet but leave nonzero bits under the padding.
  // "Zm-v" and "Zm_v" use the URL alphabet, and "Zg==Zm9v" has padding before the end.
  for (const std::string text : {"Zg", "Zg=", "Zg===", "Z===", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v",
                                 "Zg==Zm9v", "Zh==", "Zm9=", "=Zm9"}) {
    EXPECT_EQ(base64_decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace tavoro::desktop::screens
