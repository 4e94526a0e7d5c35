#include "core/entry_source.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(EntrySource, WordsRoundTripInStoredOrder) {
  const std::string_view words[] = {"manual",  "invoice",  "bill",    "import",
                                    "opening", "reversal", "payment", "quick",
                                    "stock",   "transfer", "payroll", "conflict"};
  for (std::size_t i = 0; i < std::size(words); ++i) {
    const auto source = static_cast<EntrySource>(i);
    EXPECT_EQ(entry_source_word(source), words[i]);
    EXPECT_EQ(*parse_entry_source(words[i]), source);
  }
  for (std::string_view unknown : {"", "Manual", "manual ", "sale"}) {
    EXPECT_EQ(parse_entry_source(unknown).error().code, "INVALID_INPUT") << unknown;
  }
}

}  // namespace
}  // namespace tavoro::core
