/*
 * Checks that source words and enumerators convert both ways, and that near misses are refused.
 */
#include "core/entry_source.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tavoro::core {
namespace {

TEST(EntrySource, WordsInDeclarationOrderReadBack) {
  // The words are spelled out again so that a change to the stored table shows. The cast goes by
  // position, tying each word to its number.
  constexpr std::array<std::string_view, 12> words{"manual",  "invoice",  "bill",    "import",
                                                   "opening", "reversal", "payment", "quick",
                                                   "stock",   "transfer", "payroll", "conflict"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto source = static_cast<EntrySource>(i);
    EXPECT_EQ(entry_source_word(source), words[i]);
    EXPECT_EQ(parse_entry_source(words[i]), source);
  }
}

TEST(EntrySource, OtherWordsAreRefused) {
  // Matching is exact: case, a trailing space or an extra letter is enough to refuse a word.
  for (std::string_view word : {"", "Manual", "manual ", "sale", "reversals"}) {
    EXPECT_FALSE(parse_entry_source(word)) << word;
  }
}

}  // namespace
}  // namespace tavoro::core
