/*
 * Describes the JSON form of a package's golden tests and reads the whole list in one call.
 * read_package_tests applies the GoldenTest table to each element, and that table reaches
 * TestExpect through its `expect` key. Steps, bindings, parameters and most expectations stay free
 * JSON, so a mistake inside them is not noticed while reading.
 */
#include "ext/golden_test.hpp"

#include <array>

#include "ext/json_object_kind.hpp"

namespace tavoro::ext {
namespace golden_test_shape {

using FreeValuesKind = TextMapKind<AnyJsonKind>;

// All seven keys are optional, so `{}` is a valid expectation that asserts nothing. The order also
// gives the positions of the array form, where null skips a key.
constexpr std::array kTestExpectKeys{
    optional_key<&TestExpect::record, JsonObjectKind>("record"),
    optional_key<&TestExpect::documents, JsonObjectKind>("documents"),
    optional_key<&TestExpect::ledger_delta, JsonObjectKind>("ledgerDelta"),
    optional_key<&TestExpect::ledger_unchanged, BoolKind>("ledgerUnchanged"),
    optional_key<&TestExpect::notifications, U32Kind>("notifications"),
    optional_key<&TestExpect::records, JsonObjectKind>("records"),
    optional_key<&TestExpect::report, JsonObjectKind>("report"),
};

// Tests are never written, so the writers' choice here is never exercised.
constexpr std::array kGoldenTestKeys{
    required_key<&GoldenTest::id, TextKind>("id"),
    required_key<&GoldenTest::book, TextKind>("book"),
    optional_key<&GoldenTest::seed, UnsignedKind<std::uint64_t>>("seed"),
    optional_key<&GoldenTest::as_of, TextKind>("asOf"),
    defaulted_key<&GoldenTest::bind, FreeValuesKind>("bind", WhenDefault::Written),
    defaulted_key<&GoldenTest::params, FreeValuesKind>("params", WhenDefault::Written),
    optional_key<&GoldenTest::acting_as, TextKind>("as"),
    required_key<&GoldenTest::actions, ListKind<AnyJsonKind>>("do"),
    required_key<&GoldenTest::expect, RecordKind<TestExpect>>("expect"),
};

}  // namespace golden_test_shape

const RecordShape& record_shape(RecordTag<TestExpect>) {
  static constexpr RecordShape kShape{"struct TestExpect", golden_test_shape::kTestExpectKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<GoldenTest>) {
  static constexpr RecordShape kShape{"struct GoldenTest", golden_test_shape::kGoldenTestKeys};
  return kShape;
}

// One unreadable test fails the whole list, so a caller never receives part of it. An empty array
// is a success with no tests.
ReadResult<std::vector<GoldenTest>> read_package_tests(const Json& tests) {
  return read_value_as<RecordListKind<GoldenTest>>(tests);
}

}  // namespace tavoro::ext
