/*
 * Checks how lists of fields are read from JSON and written back, mostly through tables of cases
 * given to the shared helpers. The cases pin the number limits, the words accepted for enums, the
 * array form and nested `lines` fields. Error texts are compared in full, so a new key or word in
 * the field tables changes expectations here too.
 */
#include "ext/record_field.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

using Fields = RecordListKind<Field>;
using testing::Refusal;
using testing::RoundTrip;

// Values equal to their default vanish on writing, but an optional number that is present stays:
// `max` 0 is written back as 0, since being unset is a separate state.
TEST(FieldShape, FalseFlagsNullsAndEmptyListsAreNotWrittenBack) {
  // The largest values that fit are used, 255 for the u8 `scale` and 4294967295 for the u32 `max`;
  // the refusal test takes the next number up. A word may also come as an object with one null
  // member, so `{"kra_pin":null}` reads as `kra_pin` and is written as the plain word.
  const RoundTrip trips[] = {
      {R"([{"key":"plate","type":"text"}])", R"([{"key":"plate","type":"text"}])"},
      {R"([{"type":"text","required":false,"label":null,"options":[],"key":"plate",)"
       R"("fields":[],"class":null,"max":null,"scale":null,"pattern":null,"to":null,)"
       R"("purpose":null,"unique":false,"index":false,"material":false,"system":false,)"
       R"("deprecated":false}])",
       R"([{"key":"plate","type":"text"}])"},
      {R"([{"key":"note","type":"text","max":0}])", R"([{"key":"note","type":"text","max":0}])"},
      {R"([{"key":"x","type":"date","class":"health","scale":255,"max":4294967295,)"
       R"("pattern":{"kra_pin":null}}])",
       R"([{"key":"x","type":"date","class":"health","max":4294967295,"pattern":"kra_pin",)"
       R"("scale":255}])"},
      // Lines inside lines read and write unchanged; only validation refuses them.
      {R"([{"key":"legs","type":"lines","fields":[{"key":"stops","type":"lines",)"
       R"("fields":[{"key":"km","type":"quantity","scale":3}]}]}])",
       R"([{"key":"legs","type":"lines","fields":[{"key":"stops","type":"lines",)"
       R"("fields":[{"key":"km","type":"quantity","scale":3}]}]}])"},
      {R"([["plate","text"],["n","number",null,true]])",
       R"([{"key":"plate","type":"text"},{"key":"n","type":"number","required":true}])"},
  };
  testing::expect_round_trips<Fields>(trips);

  // Optional words also have a value form of their own: a set one gives its word, and an unset one
  // gives null instead of being left out.
  const auto fields = read_text_as<Fields>(R"([{"key":"x","type":"text","class":"pay"}])").value();
  EXPECT_EQ(word_value(fields[0].field_class), Json("pay"));
  EXPECT_EQ(word_value(fields[0].pattern), Json(nullptr));
}

TEST(FieldShape, RefusesWhatIsNotAField) {
  // Numbers must be JSON integers, so `2.0` fails for its type although it is whole, while 256 and
  // -1 fail for their range. Words are matched with case, so `Text` is not `text`. Null is fine
  // for an optional key such as `label`, but not for flags, lists or required keys. The array with
  // 18 elements carries one more than the 17 keys.
  const Refusal refusals[] = {
      {R"([{"key":"x","type":"text","scale":256}])", "invalid value: integer `256`, expected u8"},
      {R"([{"key":"x","type":"text","max":-1}])", "invalid value: integer `-1`, expected u32"},
      {R"([{"key":"x","type":"text","max":4294967296}])",
       "invalid value: integer `4294967296`, expected u32"},
      {R"([{"key":"x","type":"text","scale":2.0}])",
       "invalid type: floating point `2.0`, expected u8"},
      {R"([{"key":"x","type":"text","max":"12"}])", R"(invalid type: string "12", expected u32)"},
      {R"([{"key":"x","type":"text","pattern":"phone"}])",
       "unknown variant `phone`, expected one of `phone_ke`, `kra_pin`, `email`, `plate_ke`"},
      {R"([{"key":"x","type":"Text"}])",
       "unknown variant `Text`, expected one of `text`, `longtext`, `number`, `quantity`, "
       "`money`, `date`, `boolean`, `choice`, `link`, `attachment`, `lines`"},
      {R"([{"key":"x","type":"text","class":"secret"}])",
       "unknown variant `secret`, expected one of `general`, `cost`, `identity`, `pay`, `bank`, "
       "`health`"},
      {R"([{"key":"x","type":"text","hint":"y"}])",
       "unknown field `hint`, expected one of `key`, `type`, `label`, `required`, `unique`, "
       "`index`, `material`, `system`, `deprecated`, `class`, `purpose`, `max`, `pattern`, "
       "`scale`, `to`, `options`, `fields`"},
      {R"([{"key":"x","type":"text","options":null}])", "invalid type: null, expected a sequence"},
      {R"([{"key":"x","type":"lines","fields":null}])", "invalid type: null, expected a sequence"},
      {R"([{"key":"x","type":"text","required":null}])", "invalid type: null, expected a boolean"},
      {R"([{"key":null,"type":"text"}])", "invalid type: null, expected a string"},
      {R"([{"key":"x","type":"text","label":7}])", "invalid type: integer `7`, expected a string"},
      {R"([{"type":"text"}])", "missing field `key`"},
      {R"([{"key":"x"}])", "missing field `type`"},
      {R"([{"key":"x","type":"choice","options":[{"value":"a"}]}])", "missing field `label`"},
      {R"([["x"]])", "invalid length 1, expected struct Field with 17 elements"},
      {R"([["x","text",null,false,false,false,false,false,false,null,null,null,null,null,null,)"
       R"([],[],1]])",
       "invalid length 18, expected struct Field with 17 elements"},
      {R"(["x"])", R"(invalid type: string "x", expected struct Field)"},
  };
  testing::expect_refused<Fields>(refusals);
}

// A repeated key is an error even when both copies hold the same value.
TEST(FieldShape, ALabelGivenTwiceIsRefusedFromText) {
  const auto later = testing::expect_duplicate_refused<Fields>(
      R"([{"key":"x","type":"text","label":"A","label":"A"}])", "label");
  // The helper also returns fields it has read from the same input; there the repeated label
  // leaves a single field with a single value.
  ASSERT_EQ(later.size(), 1U);
  EXPECT_EQ(later[0].label, "A");
}

}  // namespace
}  // namespace tavoro::ext
