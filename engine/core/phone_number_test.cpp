/*
 * Checks the shape rule at both ends of its digit range, 7 and 15, and one step beyond each.
 */
#include "core/phone_number.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(PhoneNumber, ShapeRule) {
  for (std::string_view good : {"0712345678", "0712 345 678", "+254 712 345 678", "+254-712-345678",
                                "(020) 123.4567", "1234567", "123456789012345"}) {
    EXPECT_TRUE(is_phone_number(good)) << good;
  }
  // The literal holding a full-width digit is split because a hex escape would otherwise swallow
  // the digits after it.
  for (std::string_view bad :
       {"", "07abc", "123456", "1234567890123456", "++254712345678", "0712 345 678 ext 9", "+",
        "0712\xef\xbc\x91"
        "345678"}) {
    EXPECT_FALSE(is_phone_number(bad)) << bad;
  }
}

}  // namespace
}  // namespace tavoro::core
