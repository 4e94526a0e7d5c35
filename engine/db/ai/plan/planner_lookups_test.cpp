/*
 * Checks the field readers, pack rates, taint walk and JSON normalizing as plain functions of
 * their input, with no PlannerContext or store. The table cases go through outcome, which turns a
 * value or an error into one text, so that both kinds fit in the same table.
 */
#include "db/ai/plan/planner_lookups.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/preview_record.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// An error reads "CODE: message" and a value is its JSON dump, so a quantity of zero is "0.0" and
// a rate "1400".
template <class T>
std::string outcome(const core::Result<T>& result) {
  if (!result) return result.error().code + ": " + result.error().message;
  return Json(*result).dump();
}

TEST(PlannerLookups, QuantitiesAndAmountBasesReadOneWayEverywhere) {
  // The number 3 is refused because a quantity has to be text, and 1.0005 because its fourth
  // decimal does not fit in thousandths.
  const std::pair<std::string_view, std::string_view> kQuantities[] = {
      {R"({"quantity":"0"})", "0.0"},
      {R"({"quantity":"2.125"})", "2.125"},
      {R"({"quantity":"-0.5"})", "INVALID_INPUT: The quantity cannot be negative."},
      {R"({"quantity":"1.0005"})",
       "INVALID_INPUT: Use a decimal string within the allowed precision."},
      {R"({"quantity":3})", "MISSING_VALUE: Provide quantity."},
  };
  for (const auto& [holder, expected] : kQuantities) {
    EXPECT_EQ(outcome(plan_quantity(core::parse_json(holder))), expected) << holder;
  }
  const std::pair<std::string_view, std::string_view> kBases[] = {
      {R"({"amount_basis":"inclusive"})", "true"},
      {R"({"amount_basis":"exclusive"})", "false"},
      {R"({"amount_basis":"Inclusive"})",
       "MISSING_VALUE: Say whether the amount includes tax or excludes tax."},
      {R"({})", "MISSING_VALUE: Say whether the amount includes tax or excludes tax."},
  };
  for (const auto& [operation, expected] : kBases) {
    EXPECT_EQ(outcome(plan_amount_basis(core::parse_json(operation))), expected) << operation;
  }
}

TEST(PlannerLookups, PackRatesByTheDateInForce) {
  // The two "ke" dates lie on either side of a rate change.
  const std::tuple<std::string_view, std::string_view, std::string_view> kCases[] = {
      {R"({"packId":"ke"})", "2020-06-30", "1400"},
      {R"({"packId":"ke"})", "2021-01-01", "1600"},
      {R"({"packId":"gh"})", "2021-01-01",
       "OUT_OF_COVERAGE: No tax pack is available for this book."},
      {R"({})", "2021-01-01", "MISSING_VALUE: Provide packId."},
  };
  for (const auto& [context, date, expected] : kCases) {
    EXPECT_EQ(outcome(plan_pack_rate(core::parse_json(context), date)), expected)
        << context << " " << date;
  }
}

TEST(PlannerLookups, TaintFromForeignOrImportedContentAnywhereInAnAnswer) {
  // The second element is a near miss on both marks, a capital letter and the text "true", and
  // must add nothing. The last import stays as a repeat.
  const Json answer = core::parse_json(R"([{"origin":"import","items":[{"deep":{"foreign":true}}]},
    {"origin":"Import","foreign":"true"},{"origin":"import"}])");
  EXPECT_EQ(read_taint_sources(answer),
            (std::vector<changes::AiTaintSource>{changes::AiTaintSource::Import,
                                                 changes::AiTaintSource::ForeignAuthor,
                                                 changes::AiTaintSource::Import}));
}

TEST(PlannerLookups, DimsAndFreeValuesTakeTheEnginesForm) {
  // departmentId is left out on purpose, to show that it comes back as null.
  EXPECT_EQ(plan_dims(core::parse_json(R"({"projectId":"p-1","branchId":"b-1"})")).dump(),
            R"({"branch":"b-1","department":null,"project":"p-1"})");
  // Objects are sorted at both levels, inside an array that keeps its shape.
  EXPECT_EQ(plan_value_tree(core::parse_json(R"([{"b":1,"a":{"d":2,"c":3}}])")).dump(),
            R"([{"a":{"c":3,"d":2},"b":1}])");
}

}  // namespace
}  // namespace tavoro::db
