// Edits of a record's text that a test makes to show one fault at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavoro::changes::testing {

// The text with its first `from` put as `to`; a `from` not there fails the test.
inline std::string edited(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace tavoro::changes::testing
