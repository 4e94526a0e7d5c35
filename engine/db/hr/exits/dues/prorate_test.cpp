/*
 * Two tables hold prorate_amount to its rounding and its refusals: exact halves, signs and the
 * largest safe amount in one, bad divisors and oversized results in the other.
 */
#include "db/hr/exits/dues/prorate.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::db {
namespace {

TEST(ProrateAmount, RoundsHalfUpTowardsPlusInfinityAndRefusesWhatCannotBeMoney) {
  struct Case {
    core::Wide a, b, d;
    core::Amount want;
  };
  const Case rounded[] = {
      {7, 1, 2, 4},    // 3.5 goes up
      {-7, 1, 2, -3},  // and so does -3.5
      {5, 1, 3, 2},    // 1.67
      {-5, 1, 3, -2},  // -1.67
      {52'000'00, 21, 30, 36'400'00},
      {core::kMaxSafeAmount, 1, 1, core::kMaxSafeAmount},
  };
  for (const Case& c : rounded) {
    const auto got = prorate_amount(c.a, c.b, c.d);
    // Wide is a 128-bit integer, which a stream cannot print, hence the casts in the messages.
    ASSERT_TRUE(got) << static_cast<long long>(c.a);
    EXPECT_EQ(*got, c.want) << static_cast<long long>(c.a) << " x " << static_cast<long long>(c.b)
                            << " / " << static_cast<long long>(c.d);
  }
  struct Refused {
    core::Wide a, b, d;
    std::string code;
  };
  // The square of the largest safe amount does not fit 64 bits and is STORAGE_ERROR. Twice that
  // amount fits but is no longer safe as money, so it is INVALID_AMOUNT.
  const Refused refused[] = {
      {1, 1, 0, "STORAGE_ERROR"},
      {1, 1, -1, "STORAGE_ERROR"},
      {core::kMaxSafeAmount, core::kMaxSafeAmount, 1, "STORAGE_ERROR"},
      {core::kMaxSafeAmount, 2, 1, "INVALID_AMOUNT"},
  };
  for (const Refused& c : refused) {
    const auto got = prorate_amount(c.a, c.b, c.d);
    ASSERT_FALSE(got) << static_cast<long long>(c.d);
    EXPECT_EQ(got.error().code, c.code) << static_cast<long long>(c.b);
  }
}

}  // namespace
}  // namespace tavoro::db
