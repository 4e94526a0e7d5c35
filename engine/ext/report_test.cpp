/*
 * Checks the reading and writing of a single report: the text written back for object and array
 * inputs, the messages for refused ones, and the handling of a repeated key.
 */
#include "ext/report.hpp"

#include <gtest/gtest.h>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

// The first case has no `groupBy` yet gets `[]` back; the second gives null for two optional keys
// and loses both. In the third, `["count","km"]` fills the measure by position, and a field beside
// `count` is kept.
TEST(Reports, ReportsWriteBackGroupByAlwaysAndNoneNever) {
  const testing::RoundTrip cases[] = {
      {R"({"id":"r","label":"Trips","record":"x.f.trip","measure":{"op":"count"}})",
       R"({"id":"r","label":"Trips","record":"x.f.trip","groupBy":[],"measure":{"op":"count"}})"},
      {R"({"measure":{"field":null,"op":"sum"},"byMonth":null,"groupBy":["km"],"record":"x.f.trip",)"
       R"("label":"Trips","id":"r"})",
       R"({"id":"r","label":"Trips","record":"x.f.trip","groupBy":["km"],"measure":{"op":"sum"}})"},
      {R"(["r","Trips","x.f.trip",[],"day",["count","km"]])",
       R"({"id":"r","label":"Trips","record":"x.f.trip","groupBy":[],"byMonth":"day",)"
       R"("measure":{"op":"count","field":"km"}})"},
  };
  testing::expect_round_trips<RecordKind<Report>>(cases);
}

// Words are matched by case, so `Sum` is not `sum`. Five array elements are too few because the
// sixth, `measure`, is required.
TEST(Reports, ReadersRefuseByTheSharedRules) {
  const testing::Refusal cases[] = {
      {R"({"id":"r","label":"L","record":"x","measure":{"op":"Sum"}})",
       "unknown variant `Sum`, expected one of `sum`, `count`"},
      {R"({"id":"r","label":"L","record":"x","measure":{"op":"sum"},"chart":"bar"})",
       "unknown field `chart`, expected one of `id`, `label`, `record`, `groupBy`, `byMonth`, "
       "`measure`"},
      {R"({"id":"r","record":"x"})", "missing field `label`"},
      {R"({"id":"r","label":"L","record":"x"})", "missing field `measure`"},
      {R"({"id":"r","label":"L","record":"x","measure":{"field":"km"}})", "missing field `op`"},
      {R"(["r","L","x",[],null])", "invalid length 5, expected struct Report with 6 elements"},
      {R"({"id":"r","label":"L","record":"x","groupBy":[1],"measure":{"op":"sum"}})",
       "invalid type: integer `1`, expected a string"},
  };
  testing::expect_refused<RecordKind<Report>>(cases);
  // The measure `["sum"]` is no error, since its missing second element is optional; the repeated
  // key is the only fault in this input.
  const auto later = testing::expect_duplicate_refused<RecordKind<Report>>(
      R"({"id":"r","label":"L","record":"x","groupBy":["a"],"groupBy":["b"],"measure":["sum"]})",
      "groupBy");
  EXPECT_EQ(later.group_by, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace tavoro::ext
