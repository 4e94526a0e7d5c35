/*
 * Pins the rounding of a prorated share and the error code for each way it can be refused.
 */
#include "pack-ke/withholding_share.hpp"

#include <gtest/gtest.h>

namespace tavoro::pack_ke {
namespace {

TEST(WithholdingShare, RoundsHalfUp) {
  struct Case {
    core::Amount a, b, c, share;
  };
  // With 5, 1, 2 the sum is (10 + 2) / 4 = 3, so 2.5 goes up; with 1, 1, 3 it is (2 + 3) / 6 = 0,
  // so a third goes down.
  for (const Case& c :
       {Case{5, 1, 2, 3}, Case{1, 1, 3, 0}, Case{2, 1, 3, 1}, Case{2'000, 58'000, 116'000, 1'000},
        Case{2'000, 116'000, 116'000, 2'000}, Case{7, 0, 9, 0}, Case{0, 5, 1, 0},
        // A negative share truncates toward zero after the half is added.
        Case{-5, 1, 2, -2},
        // The product passes 64 bits while the share does not.
        Case{core::kMaxSafeAmount, core::kMaxSafeAmount, core::kMaxSafeAmount,
             core::kMaxSafeAmount}}) {
    const auto share = prorate_round_half_up(c.a, c.b, c.c);
    ASSERT_TRUE(share) << c.a << "*" << c.b << "/" << c.c;
    EXPECT_EQ(*share, c.share) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(WithholdingShare, RefusesABadAllocationAndAShareOutOfRange) {
  struct Case {
    core::Amount a, b, c;
    std::string_view code;
  };
  const core::Amount most = std::numeric_limits<std::int64_t>::max();
  // The two range errors arise at different stages. One past the safe maximum still fits 64 bits,
  // so it gets as far as the safe-amount check, while most times most is stopped earlier by the
  // 64-bit limits.
  for (const Case& c :
       {Case{5, -1, 2, "INVALID_INPUT"}, Case{5, 1, 0, "INVALID_INPUT"},
        Case{5, 1, -3, "INVALID_INPUT"}, Case{core::kMaxSafeAmount + 1, 1, 1, "INVALID_AMOUNT"},
        Case{most, most, 1, "STORAGE_ERROR"}, Case{-most, most, 1, "STORAGE_ERROR"}}) {
    const auto share = prorate_round_half_up(c.a, c.b, c.c);
    ASSERT_FALSE(share) << c.a << "*" << c.b << "/" << c.c;
    EXPECT_EQ(share.error().code, c.code) << c.a << "*" << c.b << "/" << c.c;
  }
  EXPECT_EQ(prorate_round_half_up(1, 1, 0).error().message, "Check the withholding allocation");
}

}  // namespace
}  // namespace tavoro::pack_ke
