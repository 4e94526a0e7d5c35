/*
 * Checks that param lists read from text are written back in one settled form, that malformed
 * lists are refused with an exact message, and that looking a param up by id takes the first
 * match. The first two tests are tables handed to shared helpers, so a new case is one more row:
 * the input, then the text or message expected. The last test reads its list directly, because it
 * compares addresses within it.
 */
#include "ext/param.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

using Params = RecordListKind<Param>;
using testing::Refusal;
using testing::RoundTrip;

// A null `default` is written back, while a null `min` or `label` and an empty `options` are
// dropped; `max` 0 stays, so zero isn't taken for absent. A param may also come as an array in
// member order with the tail left off after `default`, and its type as a one-member object such as
// {"priceBasis":null}.
TEST(ParamShape, DefaultsAndBoundsAreKeptAsGiven) {
  const RoundTrip trips[] = {
      {R"([{"id":"p","type":"count","default":null}])",
       R"([{"id":"p","type":"count","default":null}])"},
      {R"([{"id":"p","type":"count","default":1,"min":null,"max":0,"options":[],"label":null}])",
       R"([{"id":"p","type":"count","default":1,"max":0}])"},
      // The readers never judge a default by its type: that is the validator's.
      {R"([{"id":"a","type":"money","default":"5000.00"},{"id":"b","type":"money","default":5000}])",
       R"([{"id":"a","type":"money","default":"5000.00"},{"id":"b","type":"money","default":5000}])"},
      // A free value is held as a value tree: members by name, the later of two kept.
      {R"([{"id":"p","type":"choice","default":{"b":1,"a":[2.50],"b":3},"label":"P",)"
       R"("options":[{"label":"A","value":"a"},["b","B"]]}])",
       R"([{"id":"p","type":"choice","default":{"a":[2.5],"b":3},"options":[{"value":"a",)"
       R"("label":"A"},{"value":"b","label":"B"}],"label":"P"}])"},
      {R"([["p","taxClass",{"standard":null}],["q",{"priceBasis":null},"inclusive",null,null,[]]])",
       R"([{"id":"p","type":"taxClass","default":{"standard":null}},)"
       R"({"id":"q","type":"priceBasis","default":"inclusive"}])"},
  };
  testing::expect_round_trips<Params>(trips);
}

// Type names are matched with their case, so `Money` and `taxclass` both fail. Null stands for
// absent in a param's own `label`, but not in `options` or in an option's `label`. The array form
// is tried just outside its limits, with two elements and with eight.
TEST(ParamShape, RefusesWhatIsNotAParam) {
  const Refusal refusals[] = {
      {R"([{"id":"p","type":"money","min":"0","max":"9"}])", "missing field `default`"},
      {R"([{"type":"money","default":"1"}])", "missing field `id`"},
      {R"([{"id":"p","type":"Money","default":"1"}])",
       "unknown variant `Money`, expected one of `money`, `quantity`, `percent`, `count`, "
       "`duration`, `choice`, `boolean`, `taxClass`, `priceBasis`"},
      {R"([{"id":"p","type":"taxclass","default":"1"}])",
       "unknown variant `taxclass`, expected one of `money`, `quantity`, `percent`, `count`, "
       "`duration`, `choice`, `boolean`, `taxClass`, `priceBasis`"},
      {R"([{"id":"p","type":"choice","default":"a","options":[{"value":"a"}]}])",
       "missing field `label`"},
      {R"([{"id":"p","type":"choice","default":"a","options":[{"value":"a","label":null}]}])",
       "invalid type: null, expected a string"},
      {R"([{"id":"p","type":"choice","default":"a","options":[{"value":"a","label":"A","x":1}]}])",
       "unknown field `x`, expected one of `value`, `label`"},
      {R"([{"id":"p","type":"choice","default":"a","options":null}])",
       "invalid type: null, expected a sequence"},
      {R"([{"id":"p","type":"count","default":1,"label":false}])",
       "invalid type: boolean `false`, expected a string"},
      {R"([{"id":"p","type":"count","default":1,"unit":"days"}])",
       "unknown field `unit`, expected one of `id`, `type`, `default`, `min`, `max`, `options`, "
       "`label`"},
      {R"([["p","count"]])", "invalid length 2, expected struct Param with 7 elements"},
      {R"([["p","count",1,null,null,[],null,"x"]])",
       "invalid length 8, expected struct Param with 7 elements"},
      {R"([{"id":"p","type":"choice","default":"a","options":[["a"]]}])",
       "invalid length 1, expected struct ChoiceOption with 2 elements"},
      {R"([7])", "invalid type: integer `7`, expected struct Param"},
  };
  testing::expect_refused<Params>(refusals);
}

TEST(ParamShape, TheFirstParamOfAnIdIsFound) {
  const auto params = read_text_as<Params>(R"([{"id":"days","type":"count","default":1},)"
                                           R"({"id":"days","type":"count","default":2}])")
                          .value();
  // An assertion rather than an expectation, since `&params[0]` below needs the list to hold
  // something.
  ASSERT_EQ(params.size(), 2U);
  // Comparing addresses proves which of the two was found and that the result points into the
  // list, not at a copy.
  EXPECT_EQ(find_param(params, "days"), &params[0]);
  EXPECT_EQ(find_param(params, "Days"), nullptr);
  // Two params may share an id as far as the reader goes, but a member repeated within one param
  // is refused by name.
  testing::expect_duplicate_refused<Params>(
      R"([{"id":"p","type":"count","default":1,"default":2}])", "default");
}

}  // namespace
}  // namespace tavoro::ext
