#include "db/books/metrics/metric_vat.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tavoro::db {
namespace {

// The shares of one entry's lines of one type, in line order.
std::vector<core::Amount> shares(const std::vector<core::Amount>& lines, std::int64_t vat) {
  std::int64_t net = 0;
  for (const core::Amount line : lines) net += line;
  std::vector<core::Amount> out;
  std::int64_t prefix = 0;
  for (const core::Amount line : lines) {
    prefix += line;
    const auto share = vat_share({line, prefix, net, vat});
    EXPECT_TRUE(share) << share.error().message;
    out.push_back(share ? *share : 0);
  }
  return out;
}

TEST(VatShare, SharesAddUpToTheEntrysVat) {
  EXPECT_EQ(shares({300, 700}, 160), (std::vector<core::Amount>{48, 112}));
  EXPECT_EQ(shares({1, 1, 1}, 1), (std::vector<core::Amount>{0, 0, 1}));
  // Income: credits and output VAT are negative, so are the shares.
  EXPECT_EQ(shares({-1'000, -333}, -213), (std::vector<core::Amount>{-159, -54}));
  // A refund line inside the entry takes VAT back.
  EXPECT_EQ(shares({1'000, -200}, 128), (std::vector<core::Amount>{160, -32}));
  const auto gross = gross_line_amount({300, 300, 1'000, 160});
  ASSERT_TRUE(gross);
  EXPECT_EQ(*gross, 348);
}

TEST(VatShare, OutOfRangeShares) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Beyond 64 bits on the way: the stored totals cannot be read as money.
  const auto huge = vat_share({2, 2, 1, kMax});
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().code, "STORAGE_ERROR");
  const auto product = vat_share({kMax, kMin, 1, kMin});
  ASSERT_FALSE(product);
  EXPECT_EQ(product.error().code, "STORAGE_ERROR");
  // Fits 64 bits but not the safe range of money.
  const auto unsafe = vat_share({1, 1, 1, std::int64_t{1} << 60});
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error(), core::unsafe_amount());
  const auto sum = gross_line_amount({core::kMaxSafeAmount, core::kMaxSafeAmount, 2, 2});
  ASSERT_FALSE(sum);
  EXPECT_EQ(sum.error(), core::unsafe_amount());
}

}  // namespace
}  // namespace tavoro::db
