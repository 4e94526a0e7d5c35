/*
 * Gives plan_single_operation one unacceptable input at a time and compares the code and message
 * of each refusal.
 */
#include "db/ai/plan/single_operation_planner.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/testing/books_fixture.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;

// The refusals come before anything is planned.
TEST_F(BooksTest, ASingleOperationPlannerTakesOnlyItsOwnOperation) {
  struct Case {
    std::string_view method;
    std::string_view argument;
    std::string_view refusal;
  };
  // The cases follow the order of the checks: an unknown method is refused whatever its argument
  // holds, then a tag for another operation. The last case has the right tag, so it gets as far as
  // the operation reader and is refused there.
  for (const Case& c : {
           Case{"aiPlan", R"({"op":"categorise"})",
                "OUT_OF_COVERAGE: This planner is not available."},
           Case{"aiCreateContact", R"({"op":"categorise"})",
                "INVALID_INPUT: Use the operation registered for this planner."},
           Case{"aiCreateContact", "null",
                "INVALID_INPUT: Check the operation fields and decimal amounts."},
           Case{"aiCreateContact", R"({"op":"contact.create","colour":"red"})",
                "INVALID_INPUT: Check the operation fields and decimal amounts."},
       }) {
    const auto planned = plan_single_operation(*ctx, assistant_planner_calls(), c.method,
                                               core::parse_json(c.argument));
    // Fatal, because error() may be read only when the call has failed.
    ASSERT_FALSE(planned) << c.method << " " << c.argument;
    EXPECT_EQ(planned.error().code + ": " + planned.error().message, c.refusal) << c.argument;
  }
}

}  // namespace
}  // namespace tavoro::db
