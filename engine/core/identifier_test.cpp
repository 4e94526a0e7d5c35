/*
 * Tries check_identifier on both sides of its limits: accepted ids first, then texts refused for
 * length, control characters or malformed UTF-8, which share one error.
 */
#include "core/identifier.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::core {
namespace {

TEST(Identifier, LimitsBytesAndRefusesControlCharacters) {
  EXPECT_TRUE(check_identifier("inv-0001"));
  // Exactly 256 bytes is still accepted; the refused list holds 257.
  EXPECT_TRUE(check_identifier(std::string(256, 'a')));
  EXPECT_TRUE(check_identifier("caf\xC3\xA9"));  // é
  EXPECT_TRUE(check_identifier("\xC2\xA0"));     // no-break space is printable
  std::string two_byte;
  // The limit counts bytes, so 129 characters are refused here.
  for (int i = 0; i < 129; ++i) two_byte += "\xC3\xA9";  // 129 characters, 258 bytes
  const std::string refused[] = {
      "",
      std::string(257, 'a'),
      two_byte,
      "a\nb",
      std::string("a\0b", 3),
      "tab\there",
      "del\x7F",
      "c1\xC2\x85",    // U+0085, a C1 control
      "bad\xC3",       // cut-short sequence
      "\xC0\xAF",      // overlong "/"
      "\xED\xA0\x80",  // a surrogate
  };
  for (const auto& text : refused) {
    EXPECT_EQ(
        check_identifier(text).error(),
        (EngineError{"INVALID_INPUT", "Identifier must contain 1 to 256 printable characters"}))
        << text;
  }
}

}  // namespace
}  // namespace tavoro::core
