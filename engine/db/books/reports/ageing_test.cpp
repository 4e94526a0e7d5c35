#include "db/books/reports/ageing.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AgeingTest : public test_support::ReportsTest {};

TEST(AgeingBucket, EdgesOfEachBucket) {
  const std::pair<std::int64_t, std::size_t> cases[] = {
      {-5, 0}, {0, 0}, {1, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}, {90, 3}, {91, 4}, {4000, 4}};
  for (const auto& [days, bucket] : cases) EXPECT_EQ(ageing_bucket(days), bucket) << days;
}

// Receivables age by open invoices (their own tests sit with sales): a journal
// line on receivables that no invoice made is not aged. Payables (their own
// tests sit with purchases) name the supplier of a position outside bills: an
// unknown one is refused.
TEST_F(AgeingTest, OnlyInvoicesAgeAndNoSupplierIsNamedOutsideBills) {
  book("2024-02-01", {{"bank", 50}, {"ar", -50, {}, "c-1"}});
  EXPECT_EQ(reply("agedReceivables", R"([{"asAt":"2024-03-01"}])"),
            core::parse_json(R"({"asAt":"2024-03-01","customers":[],"outstanding":0})"));
  book("2024-02-02", {{"capital", 80}, {"ap", -80}});  // no supplier named
  EXPECT_EQ(reply("agedPayables", R"([{"asAt":"2024-03-01"}])"),
            core::parse_json(R"({"asAt":"2024-03-01","suppliers":[],"outstanding":0,"credit":0,
                            "netPayable":0})"));
  book("2024-02-03", {{"capital", 80}, {"ap", -80, {}, "s-1"}});
  EXPECT_EQ(refusal("agedPayables", R"([{"asAt":"2024-03-01"}])").message, "Contact not found");
  // A filter by dimension leaves the positions outside bills out.
  EXPECT_EQ(
      reply("agedPayables", R"([{"asAt":"2024-03-01","dims":{"branchId":"east"}}])")["suppliers"],
      Json::array());
}

TEST_F(AgeingTest, QueriesAreChecked) {
  EXPECT_EQ(refusal("agedReceivables", R"([{}])").message, core::kCheckFields);
  EXPECT_EQ(refusal("agedReceivables", R"([{"asAt":"2024-06-31"}])").message, core::kCheckFields);
  EXPECT_EQ(refusal("agedReceivables", R"([{"asAt":"2024-06-30","contactId":"c"}])").message,
            core::kCheckFields);
  EXPECT_EQ(refusal("agedPayables", R"([{"asAt":"2024-06-30","dims":{"branch":"east"}}])").message,
            core::kCheckFields);
}

}  // namespace
}  // namespace tavoro::db
