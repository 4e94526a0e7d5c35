/*
 * Reads golden tests from JSON text and checks both the values that arrive and the messages of
 * refused input. The text is first parsed into a value tree and then passed to read_package_tests,
 * the route under test.
 */
#include "ext/golden_test.hpp"

#include <gtest/gtest.h>

#include "core/json_text.hpp"
#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

// The text must be well-formed JSON, since the parse result is unwrapped unchecked; only refusals
// of shape can be tested through here.
ReadResult<std::vector<GoldenTest>> tests_from(std::string_view text) {
  return read_package_tests(core::read_value_tree(text).value());
}

TEST(GoldenTests, ATestReadsItsDefaultsAndCarriesItsFreeValuesUnchanged) {
  // The first test gives just the required keys, the second uses the array form in table order.
  // Its seed is 2^64 - 1, the largest a u64 holds, which would lose digits if it passed through a
  // double. Its expectation stops after five of seven values.
  const auto read = tests_from(
      R"([{"id":"t","book":"empty","do":[{"create":"x"}],"expect":{}},)"
      R"(["u","b",18446744073709551615,"2027-01-31",{"payer":"acc-1"},{"limit":"5"},"Owner",[],)"
      R"([{"stage":"sent"},null,null,false,0]]])");
  ASSERT_TRUE(read) << describe(read.error());
  ASSERT_EQ(read->size(), 2U);
  const GoldenTest& minimal = (*read)[0];
  EXPECT_EQ(minimal.seed, std::nullopt);
  EXPECT_EQ(minimal.as_of, std::nullopt);
  EXPECT_EQ(minimal.acting_as, std::nullopt);
  EXPECT_TRUE(minimal.bind.empty() && minimal.params.empty());
  EXPECT_EQ(minimal.actions.at(0)["create"], "x");
  EXPECT_EQ(minimal.expect, TestExpect{});

  const GoldenTest& full = (*read)[1];
  EXPECT_EQ(full.seed, 18446744073709551615ULL);
  EXPECT_EQ(full.bind.at("payer"), "acc-1");
  EXPECT_EQ(full.acting_as, "Owner");
  EXPECT_EQ(full.expect.record, core::read_value_tree(R"({"stage":"sent"})").value());
  // A given false or 0 must stay distinct from an absent key: an empty optional would assert
  // nothing and would not compare equal here.
  EXPECT_EQ(full.expect.ledger_unchanged, false);
  EXPECT_EQ(full.expect.notifications, 0U);

  EXPECT_EQ(tests_from("[]"), std::vector<GoldenTest>{});
}

TEST(GoldenTests, AnUnreadableTestMakesTheWholeListUnreadable) {
  // The object is left open so that a case can append one more key and then close it with `}]`.
  const std::string_view start = R"([{"id":"t","book":"b","do":[],"expect":{})";
  // A defaulted key may be absent but not null, as `bind` shows. For numbers, -1 has the right
  // type but a value out of range, while 1.5 is the wrong type. 4294967296 is 2^32, one more than
  // a u32 holds.
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({})", "invalid type: map, expected a sequence"},
      {R"(["t"])", R"(invalid type: string "t", expected struct GoldenTest)"},
      {std::string(start) + R"(,"bind":null}])", "invalid type: null, expected a map"},
      {std::string(start) + R"(,"params":[]}])", "invalid type: sequence, expected a map"},
      {std::string(start) + R"(,"seed":-1}])", "invalid value: integer `-1`, expected u64"},
      {std::string(start) + R"(,"seed":1.5}])", "invalid type: floating point `1.5`, expected u64"},
      {std::string(start) + R"(,"when":"now"}])",
       "unknown field `when`, expected one of `id`, `book`, `seed`, `asOf`, `bind`, `params`, "
       "`as`, `do`, `expect`"},
      {R"([{"id":"t","book":"b","expect":{}}])", "missing field `do`"},
      {R"([{"id":"t","book":"b","do":{},"expect":{}}])", "invalid type: map, expected a sequence"},
      {R"([{"id":"t","book":"b","do":[],"expect":{"notifications":4294967296}}])",
       "invalid value: integer `4294967296`, expected u32"},
      {R"([{"id":"t","book":"b","do":[],"expect":{"record":[]}}])",
       "invalid type: sequence, expected a map"},
      {R"([{"id":"t","book":"b","do":[],"expect":{"ledger":{}}}])",
       "unknown field `ledger`, expected one of `record`, `documents`, `ledgerDelta`, "
       "`ledgerUnchanged`, `notifications`, `records`, `report`"},
  };
  for (const auto& [text, message] : cases) {
    const auto read = tests_from(text);
    // This has to stop the test on a successful read, because the next line takes the error out of
    // the result.
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(describe(read.error()), message) << text;
  }
}

}  // namespace
}  // namespace tavoro::ext
