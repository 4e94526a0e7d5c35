#include "core/pattern.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace tavoro::core {
namespace {

constexpr std::size_t kMiB = 1'048'576;

TEST(Pattern, SearchesAnywhereWithTheRequestedLetterCase) {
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
  for (const std::string_view bad : {"(", "a)", "[z-a]", "\\1", "x{2,1}", "\xFF"}) {
    EXPECT_FALSE(compile_pattern(bad, kMiB, PatternCase::Insensitive)) << bad;
  }
}

TEST(Pattern, CompiledSizeLimitRefusesLargePrograms) {
  EXPECT_TRUE(compile_pattern("x{1000}", kMiB, PatternCase::Sensitive));
  EXPECT_FALSE(compile_pattern("x{1000}", 4'096, PatternCase::Sensitive));
  EXPECT_FALSE(compile_pattern("\\pL{1000}", kMiB, PatternCase::Insensitive));
}

TEST(Pattern, MovedPatternKeepsWorking) {
  auto compiled = compile_pattern("acme", kMiB, PatternCase::Insensitive);
  ASSERT_TRUE(compiled);
  CompiledPattern moved = std::move(*compiled);
  EXPECT_TRUE(moved.search("ACME LTD"));
  auto other = compile_pattern("zzz", kMiB, PatternCase::Sensitive);
  ASSERT_TRUE(other);
  moved = std::move(*other);
  EXPECT_TRUE(moved.search("zzz"));
}

}  // namespace
}  // namespace tavoro::core
