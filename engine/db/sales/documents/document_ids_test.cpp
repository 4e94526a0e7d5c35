/*
 * Checks the ids made from an external reference and the pro rata split, with the expected values
 * written out by hand.
 */
#include "db/sales/documents/document_ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

core::Dims on_branch(std::string branch) {
  return core::Dims{std::move(branch), std::nullopt, std::nullopt};
}

using DocumentIdTest = test_support::BooksTest;

TEST_F(DocumentIdTest, AReferenceGivesTheSameIdForItsKindEveryTime) {
  const auto with_ref = new_document_id(*ctx, "invoice", std::string("abc"));
  ASSERT_TRUE(with_ref);
  // The id is pinned in full, so a change to the key or to the hashing shows here.
  EXPECT_EQ(*with_ref, "75b4f012fb41080d83058aba8a467036");
  EXPECT_NE(*new_document_id(*ctx, "payment", std::string("abc")), *with_ref);
  // The first id of the host's sequence: the two referenced ids above drew none from it.
  EXPECT_EQ(*new_document_id(*ctx, "invoice", std::nullopt), "id-0001");
}

TEST(SplitAmountProRata, SharesAddUpAndTiesGoByDimensions) {
  // Given out of order, so that the expected A, B, C shows the sorting. 1,000 over three is 333
  // each with 1 left, and the tie sends it to A.
  const std::vector<DimsAmount> thirds = {
      {on_branch("C"), 1}, {on_branch("A"), 1}, {on_branch("B"), 1}};
  // 100 splits into 66.67 and 33.33; the whole parts make 99, and the larger remainder takes the
  // last 1, giving 67 and 33.
  const std::vector<DimsAmount> two_to_one = {{on_branch("A"), 2}, {on_branch("B"), 1}};
  struct Case {
    const char* name;
    core::Amount amount;
    std::vector<DimsAmount> pieces;
    std::vector<DimsAmount> shares;
  };
  const std::vector<Case> cases = {
      {"thirds",
       1'000,
       thirds,
       {{on_branch("A"), 334}, {on_branch("B"), 333}, {on_branch("C"), 333}}},
      {"two to one", 100, two_to_one, {{on_branch("A"), 67}, {on_branch("B"), 33}}},
      {"negative",
       -1'000,
       thirds,
       {{on_branch("A"), -334}, {on_branch("B"), -333}, {on_branch("C"), -333}}},
      {"zero shares dropped", 1, thirds, {{on_branch("A"), 1}}},
      {"nothing to split", 0, thirds, {}},
      {"weights total 0", 1'000, {{on_branch("A"), 0}}, {}},
      {"no pieces", 1'000, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto split = split_amount_pro_rata(c.amount, c.pieces);
    ASSERT_TRUE(split) << split.error().message;
    EXPECT_EQ(*split, c.shares);
  }
  const auto negative_weight = split_amount_pro_rata(10, {{on_branch("A"), -1}});
  ASSERT_FALSE(negative_weight);
  EXPECT_EQ(negative_weight.error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
