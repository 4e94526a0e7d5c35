/*
 * Exercises pattern compiling and searching through the public interface alone: letter case,
 * patterns that must give none, running time, the size limit, and moves. A pattern has to compile
 * before it can be searched, so each search follows a check that one came back.
 */
#include "core/pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tavoro::core {
namespace {

constexpr std::size_t kMiB = 1'048'576;

TEST(Pattern, SearchesAnywhereWithTheRequestedLetterCase) {
  // The hyphen is optional, so "mpesa" matches as well.
  const auto insensitive = compile_pattern("m-?pesa", kMiB, PatternCase::Insensitive);
  const auto sensitive = compile_pattern("m-?pesa", kMiB, PatternCase::Sensitive);
  ASSERT_TRUE(insensitive && sensitive);
  EXPECT_TRUE(insensitive->search("PAID VIA M-PESA TO ACME"));
  EXPECT_FALSE(sensitive->search("PAID VIA M-PESA TO ACME"));
  EXPECT_TRUE(sensitive->search("mpesa"));
  EXPECT_FALSE(insensitive->search("bank transfer"));

  const auto greek = compile_pattern("\u03C3\u03B9", kMiB, PatternCase::Insensitive);
  ASSERT_TRUE(greek);
  EXPECT_TRUE(greek->search("\u03A3\u0399"));  // case folding goes beyond ASCII
}

TEST(Pattern, PatternsThatDoNotCompileGiveNoneQuietly) {
  // Look-arounds and back-references are not RE2's: they cannot run in linear time.
  for (const std::string_view bad :
       {"(", "a)", "[z-a]", "\\1", "(a)\\1", "a(?=b)", "(?<=a)b", "(?!a)", "x{2,1}", "\xFF"}) {
    EXPECT_FALSE(compile_pattern(bad, kMiB, PatternCase::Insensitive)) << bad;
  }
}

TEST(Pattern, NestedRepetitionAnswersInLinearTime) {
  // A backtracking engine tries about 2^30 ways of splitting the a's here.
  const auto nested = compile_pattern("(a+)+$", kMiB, PatternCase::Sensitive);
  ASSERT_TRUE(nested);
  // The final "b" keeps $ from matching after the a's, which forces a full failure; the same text
  // without it matches below.
  EXPECT_FALSE(nested->search(std::string(30, 'a') + "b"));
  EXPECT_TRUE(nested->search(std::string(30, 'a')));
}

TEST(Pattern, CompiledSizeLimitRefusesLargePrograms) {
  EXPECT_TRUE(compile_pattern("x{1000}", kMiB, PatternCase::Sensitive));
  // The same pattern compiled under the larger budget, so it is the size that is refused here, not
  // the syntax.
  EXPECT_FALSE(compile_pattern("x{1000}", 4'096, PatternCase::Sensitive));
  // \pL covers a great many UTF-8 ranges, so a thousand copies exceed even the larger budget.
  EXPECT_FALSE(compile_pattern("\\pL{1000}", kMiB, PatternCase::Insensitive));
}

TEST(Pattern, MovedPatternKeepsWorking) {
  auto compiled = compile_pattern("acme", kMiB, PatternCase::Insensitive);
  ASSERT_TRUE(compiled);
  CompiledPattern moved = std::move(*compiled);
  EXPECT_TRUE(moved.search("ACME LTD"));
  auto other = compile_pattern("zzz", kMiB, PatternCase::Sensitive);
  ASSERT_TRUE(other);
  // Assigning over a live pattern replaces it: "acme" gives way to "zzz".
  moved = std::move(*other);
  EXPECT_TRUE(moved.search("zzz"));
}

}  // namespace
}  // namespace tavoro::core
