/*
 * Checks that golden tests can be repeated and that they assert something. check_golden_tests
 * walks the tests in the ValidationContext and adds findings for a missing or malformed date, a
 * missing seed and an expectation that holds nothing. Without tests in the context it does
 * nothing.
 */
#include <charconv>
#include <nlohmann/json.hpp>

#include "ext/validate/refs/block_checks.hpp"

namespace tavoro::ext {
namespace {

// The number must fill the whole text: for "1x" from_chars stops early, and the comparison with
// the end turns that into nullopt.
std::optional<unsigned> test_date_part(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  unsigned part = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), part);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return part;
}

// Month and day ranges only: the test's book decides what day it is.
bool is_test_date(std::string_view text) {
  // The length is tested first, which keeps the indexing and the substr calls below in range.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const auto year = test_date_part(text.substr(0, 4));
  const auto month = test_date_part(text.substr(5, 2));
  const auto day = test_date_part(text.substr(8, 2));
  return year && month && day && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31;
}

// An empty array or object counts as nothing, while a scalar such as 0 or false counts as
// something.
bool expect_holds_something(const std::optional<core::Json>& value) {
  if (!value) return false;
  if (value->is_array() || value->is_object()) return !value->empty();
  return true;
}

// An explicit false for ledger_unchanged weighs the same as leaving it out, whereas notifications
// counts as soon as it is present.
bool expect_asserts_something(const TestExpect& expect) {
  return expect.ledger_unchanged.value_or(false) || expect_holds_something(expect.record) ||
         expect_holds_something(expect.documents) || expect_holds_something(expect.ledger_delta) ||
         expect.notifications.has_value() || expect_holds_something(expect.records) ||
         expect_holds_something(expect.report);
}

}  // namespace

void check_golden_tests(ValidationContext& context) {
  if (!context.tests) return;
  for (std::size_t i = 0; i < context.tests->size(); ++i) {
    const GoldenTest& test = (*context.tests)[i];
    const std::string at = child_pointer("/tests", i);
    if (!test.as_of) {
      context.add(FindingCode::TestNotDeterministic, at + "/asOf", test.id);
    } else if (!is_test_date(*test.as_of)) {
      context.add(FindingCode::DateFormat, at + "/asOf", *test.as_of);
    }
    if (!test.seed) context.add(FindingCode::TestNotDeterministic, at + "/seed", test.id);
    if (!expect_asserts_something(test.expect))
      context.add(FindingCode::TestVacuous, at + "/expect", test.id);
  }
}

}  // namespace tavoro::ext
