/*
 * Stores raw text under the filings key of the fixture's book and checks which pairs of working
 * and period the collector returns. The cases go through the same SQL as production reads, so they
 * cover the JSON guards, the sandbox filter and the row limit together with the size and duplicate
 * checks made in C++.
 */
#include "db/books/company/filed_kra_periods.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

class FiledKraTest : public test_support::BooksTest {
 protected:
  std::vector<FiledKraPeriod> filed(std::string_view filings) {
    EXPECT_TRUE(set_meta_value(*ctx, kKraFilingsMetaKey, filings));
    auto pairs = collect_filed_kra_periods(*ctx);
    EXPECT_TRUE(pairs);
    // EXPECT_TRUE lets the test run on, so a failed read yields an empty list here instead of
    // dereferencing an error.
    return pairs ? *pairs : std::vector<FiledKraPeriod>{};
  }
};

TEST_F(FiledKraTest, NothingWithoutAListOfFilings) {
  EXPECT_EQ(*collect_filed_kra_periods(*ctx), std::vector<FiledKraPeriod>{});
  for (std::string_view value : {"not json", R"({"workingId":"vat","period":"2025-03"})", "[]"}) {
    EXPECT_TRUE(filed(value).empty()) << value;
  }
}

TEST_F(FiledKraTest, DistinctRealFilingsInTheOrderFirstMet) {
  // One byte over the 64 a working id may have.
  const std::string long_id(65, 'w');
  const std::string filings = R"([{"workingId":"vat","period":"2025-03"},)"
                              R"({"workingId":"paye","period":"2025-03","sandbox":0},)"
                              R"({"workingId":"vat","period":"2025-03"},)"
                              R"({"workingId":"vat","period":"2025-02","sandbox":true},)"
                              R"({"workingId":"vat","period":"2025-3"},)"
                              R"({"workingId":")" +
                              long_id +
                              R"(","period":"2025-03"},)"
                              R"({"workingId":"vat","period":null},)"
                              R"({"workingId":7,"period":"2025-03"},)"
                              R"("vat",)"
                              R"({"workingId":"vat","period":"2025-01","sandbox":false}])";
  // Both sandbox 0 and sandbox false come out of json_extract as 0, so those filings stay, while
  // true comes out as 1 and drops 2025-02.
  EXPECT_EQ(filed(filings), (std::vector<FiledKraPeriod>{
                                {"vat", "2025-03"}, {"paye", "2025-03"}, {"vat", "2025-01"}}));
}

TEST_F(FiledKraTest, OnlyTheFirstFiveHundredObjectsAreRead) {
  std::string filings = "[";
  for (int i = 0; i < 501; ++i) {
    filings += R"({"workingId":"w)" + std::to_string(i) + R"(","period":"2025-03"},)";
  }
  // Turns the comma after the last object into the closing bracket.
  filings.back() = ']';
  const std::vector<FiledKraPeriod> pairs = filed(filings);
  ASSERT_EQ(pairs.size(), 500u);
  EXPECT_EQ(pairs.back().working_id, "w499");
}

}  // namespace
}  // namespace tavoro::db
