#include "db/base/text_util.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tavoro::db {
namespace {

// Names as people order them: numbers by their value, case aside.
TEST(NaturalTextLess, NumberedNamesComeInTheirOrder) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool less;
  };
  for (const Case& c : {
           Case{"Guard 2", "Guard 10", true},
           Case{"Guard 10", "Guard 2", false},
           Case{"guard 2", "Guard 3", true},
           Case{"Guard 02", "Guard 2", false},  // the same number, neither first
           Case{"Guard 2", "Guard 02", false},
           Case{"Guard", "Guard 1", true},  // a prefix first
           Case{"Guard 1", "Guard", false},
           Case{"Guard 9a", "Guard 9b", true},
           Case{"Guard 99999999999999999999", "Guard 100000000000000000000", true},
           Case{"Achieng", "Baraka", true},
           Case{"", "", false},
       }) {
    EXPECT_EQ(natural_text_less(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

}  // namespace
}  // namespace tavoro::db
