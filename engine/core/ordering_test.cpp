/*
 * Covers the sorts by code and by group line, the comparison of dimensions, and the pro-rata split
 * with its refusals. The sort tests give each row a number and compare the numbers afterwards,
 * which also shows whether equal rows kept their order. The split tests compare amounts in
 * dimension order, the order in which the shares come back.
 */
#include "core/ordering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::core {
namespace {

// Has the code and type members that both sort templates read; the tag tells apart rows that
// compare equal.
struct Coded {
  std::string code;
  int tag = 0;
  AccountType type = AccountType::Asset;
};

std::vector<int> tags(const std::vector<Coded>& rows) {
  std::vector<int> out;
  for (const auto& row : rows) out.push_back(row.tag);
  return out;
}

Dims dims(std::optional<std::string> branch, std::optional<std::string> department = {},
          std::optional<std::string> project = {}) {
  return Dims{std::move(branch), std::move(department), std::move(project)};
}

TEST(Ordering, CodesSortByteWiseAndStably) {
  std::vector<Coded> rows{{"2000", 1},     {"200", 2}, {"1000", 3}, {"200", 4},
                          {"\xC3\xA9", 5}, {"Z1", 6},  {"a1", 7}};
  sort_by_code(rows);
  // Both "200" rows keep their order (2 before 4) and come before "2000", their longer extension.
  // Upper case sorts before lower case, and the two-byte letter, starting at 0xC3, comes last.
  EXPECT_EQ(tags(rows), (std::vector<int>{3, 2, 4, 1, 6, 7, 5}));
}

TEST(Ordering, GroupLinesSortByTypeThenCode) {
  std::vector<Coded> lines{{"100", 1, AccountType::Expense},   {"900", 2, AccountType::Asset},
                           {"~nci", 3, AccountType::Equity},   {"100", 4, AccountType::Asset},
                           {"300", 5, AccountType::Liability}, {"100", 6, AccountType::Asset}};
  sort_group_lines(lines);
  // The type decides first, so asset "900" comes before expense "100". The two asset "100" lines
  // keep their given order, 4 then 6.
  EXPECT_EQ(tags(lines), (std::vector<int>{4, 6, 2, 5, 3, 1}));
}

TEST(Ordering, DimsCompareFieldByFieldAbsentFirst) {
  // An absent branch and an empty one are different values, and absent comes first.
  EXPECT_TRUE(dims_less(dims(std::nullopt), dims("")));
  EXPECT_TRUE(dims_less(dims("A", "z"), dims("B")));
  // The absent department decides, so the project "z" is never compared.
  EXPECT_TRUE(dims_less(dims("A", std::nullopt, "z"), dims("A", "a")));
  // Byte order, not alphabetical: "B" is 0x42 and "a" is 0x61.
  EXPECT_TRUE(dims_less(dims("B"), dims("a")));
  EXPECT_EQ(compare_dims(dims("A", "b", "c"), dims("A", "b", "c")), std::strong_ordering::equal);
  EXPECT_FALSE(dims_less(dims("A", "b", "c"), dims("A", "b", "c")));
}

// A refused split is recorded as a failure and gives an empty list, so the caller's comparison
// runs without reading shares that are not there.
std::vector<Amount> split_amounts(Amount amount, const std::vector<ProRataPart>& parts) {
  const auto shares = pro_rata_split(amount, parts);
  EXPECT_TRUE(shares) << shares.error().message;
  std::vector<Amount> out;
  if (shares) {
    for (const auto& share : *shares) out.push_back(share.amount);
  }
  return out;
}

TEST(ProRataSplit, HandsLeftoverUnitsByRemainderThenDims) {
  // 100 over weights 1,1,1: 33 each with one unit left; equal remainders, so the
  // smallest dims get it, and the parts come back in dims order.
  const std::vector<ProRataPart> even{{1, dims("C")}, {1, dims("A")}, {1, dims("B")}};
  const auto shares = pro_rata_split(100, even);
  ASSERT_TRUE(shares);
  ASSERT_EQ(shares->size(), 3u);
  EXPECT_EQ((*shares)[0].dims, dims("A"));
  EXPECT_EQ((*shares)[0].amount, 34);
  EXPECT_EQ((*shares)[1].amount, 33);
  EXPECT_EQ((*shares)[2].amount, 33);

  struct Case {
    Amount amount;
    std::vector<ProRataPart> parts;
    std::vector<Amount> expected;  // in dims order
  };
  // In the negative case A comes first in dimension order and takes the extra unit, so it holds
  // -34. In the last case the amount is odd and the weights equal, so one unit is left over and
  // the tie gives it to A.
  const Case cases[] = {
      // Remainders 0.4, 0.3, 0.3 of 10 over 4,3,3 → exact 4,3,3.
      {10, {{4, dims("A")}, {3, dims("B")}, {3, dims("C")}}, {4, 3, 3}},
      // 7 over 1,1,2: 1.75, 1.75, 3.5 → wholes 1,1,3, remainders .75,.75,.5 → +1 to A, B.
      {7, {{1, dims("A")}, {1, dims("B")}, {2, dims("C")}}, {2, 2, 3}},
      // The largest remainder wins over the smaller dims: 5 over 1,3 → 1.25, 3.75.
      {5, {{1, dims("A")}, {3, dims("B")}}, {1, 4}},
      // Negative amounts split the magnitude and take the sign.
      {-100, {{1, dims("C")}, {1, dims("A")}, {1, dims("B")}}, {-34, -33, -33}},
      // A zero weight gets nothing; a zero amount gives zeros.
      {9, {{0, dims("A")}, {1, dims("B")}}, {0, 9}},
      {0, {{1, dims("A")}, {1, dims("B")}}, {0, 0}},
      // Huge weights and amounts stay exact in 128 bits.
      {kMaxSafeAmount,
       {{INT64_MAX, dims("A")}, {INT64_MAX, dims("B")}},
       {kMaxSafeAmount / 2 + 1, kMaxSafeAmount / 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_amounts(c.amount, c.parts), c.expected) << c.amount;
}

TEST(ProRataSplit, EqualDimsKeepTheirGivenOrder) {
  // Each product is 2 against a total weight of 3, so every whole is 0, every remainder is 2, and
  // both units are leftovers.
  const std::vector<ProRataPart> parts{{1, dims("A", "x")}, {1, dims("A")}, {1, dims("A", "x")}};
  const auto shares = pro_rata_split(2, parts);
  ASSERT_TRUE(shares);
  // Ordered: (A), (A,x) first given, (A,x) second given; leftover 2 units: first to (A),
  // then to the first (A,x).
  EXPECT_EQ((*shares)[0].dims, dims("A"));
  EXPECT_EQ((*shares)[0].amount, 1);
  EXPECT_EQ((*shares)[1].amount, 1);
  // The two (A,x) parts differ only in what they received, so 1 before 0 is what shows that their
  // given order held.
  EXPECT_EQ((*shares)[2].amount, 0);
}

TEST(ProRataSplit, RefusesBadInput) {
  struct Case {
    Amount amount;
    std::vector<ProRataPart> parts;
    std::string message;
  };
  // The weights 2 and -1 add up to a positive total, yet the negative one is refused by itself.
  // INT64_MIN, which has no positive counterpart in 64 bits, is turned away by the range check
  // before its magnitude is taken.
  const Case cases[] = {
      {10, {}, "Rate denominator must not be zero"},
      {10, {{0, {}}, {0, {}}}, "Rate denominator must not be zero"},
      {10, {{2, {}}, {-1, {}}}, "Split weights must not be negative"},
      {kMaxSafeAmount + 1, {{1, {}}}, "Amount must be a safe integer of minor units"},
      {INT64_MIN, {{1, {}}}, "Amount must be a safe integer of minor units"},
  };
  for (const auto& c : cases) {
    const auto shares = pro_rata_split(c.amount, c.parts);
    // Reading error() is only valid on a refused split, so the test has to stop here if one
    // succeeds.
    ASSERT_FALSE(shares);
    EXPECT_EQ(shares.error().message, c.message);
  }
  // One part over the limit.
  const std::vector<ProRataPart> too_many(kMaxProRataParts + 1, ProRataPart{1, {}});
  EXPECT_EQ(pro_rata_split(1, too_many).error().message,
            "This input is too large. Split it into smaller parts.");
}

}  // namespace
}  // namespace tavoro::core
