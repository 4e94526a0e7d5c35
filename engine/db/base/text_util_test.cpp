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

// A renamed value fits its maximum in characters: the cut never splits a
// UTF-8 sequence, and blanks it leaves at the end go before the "-".
TEST(SuffixedText, TheValueIsCutToLeaveRoomForTheSuffix) {
  struct Case {
    std::string_view value;
    std::size_t max;
    std::string_view renamed;
  };
  for (const Case& c : {
           Case{"Mombasa", 2000, "Mombasa-1a2b3c4d"},
           Case{"Mombasa Rd Depot", 20, "Mombasa Rd-1a2b3c4d"},  // "Mombasa Rd " cut
           Case{"Mombasa Road", 21, "Mombasa Road-1a2b3c4d"},    // fits as it is
           Case{"Nyeri \u00e9t\u00e9", 16, "Nyeri \u00e9-1a2b3c4d"},
           Case{"Mombasa", 9, "-1a2b3c4d"},  // no room left for the value
       }) {
    EXPECT_EQ(suffixed_text(c.value, "1a2b3c4d", c.max), c.renamed) << c.value << " " << c.max;
  }
}

}  // namespace
}  // namespace tavoro::db
