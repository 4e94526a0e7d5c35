/*
 * Checks how record types are read from JSON text and written back, which inputs are refused with
 * which message, and how lookup by name behaves. Small builders splice raw JSON fragments into a
 * minimal record type, and the tables of cases pair an input with its expected output or error.
 * Reading goes through the list kind, so the inputs are JSON arrays of records, apart from one
 * that is refused for not being an array.
 */
#include "ext/record_type.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

using RecordTypes = RecordListKind<RecordType>;
using testing::Refusal;
using testing::RoundTrip;

// A bare member without braces or commas, so that it can be spliced into an object at any
// position; kPerms has the same form.
constexpr std::string_view kLabel = R"("label":{"one":"Vehicle","many":"Vehicles"})";
constexpr std::string_view kPerms =
    R"("permissions":{"view":"x.fleet.view","edit":"x.fleet.edit"})";

// A record type of the five required keys, with `extra` members after them.
std::string record_type(std::string_view extra = "") {
  // The object stays open here; the brace is added on return, after any extra members.
  std::string text = R"({"type":"x.fleet.vehicle",)" + std::string(kLabel) + "," +
                     std::string(kPerms) + R"(,"fields":[],"display":"number")";
  // The comma goes in only with something after it, since a trailing comma is not valid JSON.
  if (!extra.empty()) text += "," + std::string(extra);
  return text + "}";
}

std::string listed(const std::string& element) {
  return "[" + element + "]";
}

// A pair is the input and the text expected back. Most cases expect the minimal text, which shows
// that different spellings of one record come out alike.
TEST(RecordTypeShape, WritesWhatWasGivenAndLeavesNoneOut) {
  const std::string minimal = listed(record_type());
  const RoundTrip trips[] = {
      {minimal, minimal},
      {"[]", "[]"},
      // Optional keys given as null are none, and are not written back.
      {listed(record_type(R"("numbering":null,"states":null,"approval":null,"dims":null,)"
                          R"("retention":null)")),
       minimal},
      // Keys in any order; written text follows the declaration order.
      {listed(R"({"display":"number","fields":[],)" + std::string(kPerms) + "," +
              std::string(kLabel) + R"(,"type":"x.fleet.vehicle"})"),
       minimal},
      // What the validator alone judges reads without error.
      {listed(record_type(R"("retention":"seven years","dims":{"branch":{"line":null},)"
                          R"("department":"header","project":"none"})")),
       listed(R"({"type":"x.fleet.vehicle",)" + std::string(kLabel) + "," + std::string(kPerms) +
              R"(,"fields":[],"dims":{"branch":"line","department":"header","project":"none"},)"
              R"("retention":"seven years","display":"number"})")},
      // The array form: every key a position, null for none.
      {R"([["x.fleet.vehicle",["Vehicle","Vehicles"],null,["x.fleet.view","x.fleet.edit"],[],)"
       R"(null,null,null,null,"number"]])",
       minimal},
  };
  testing::expect_round_trips<RecordTypes>(trips);

  const auto read = read_text_as<RecordTypes>(minimal).value();
  EXPECT_FALSE(read[0].numbering);
  EXPECT_FALSE(read[0].states);
  // An absent optional becomes an explicit JSON null here, unlike in a written object, where its
  // key is left out.
  EXPECT_EQ(value_or_null<RecordKind<Dims>>(read[0].dims), Json(nullptr));
  EXPECT_EQ(RecordKind<Label>::tree(read[0].label),
            Json({{"many", "Vehicles"}, {"one", "Vehicle"}}));
}

// The cases also fix which error wins. A label given as a string is reported although later
// required keys are missing too, and an unfinished label reports `many` before the outer record
// reports its own gaps. Of several missing keys the first declared is named: with only `label`
// given, that is `type`. In the array form nine elements are too few because the tenth, `display`,
// is required.
TEST(RecordTypeShape, RefusesWhatIsNotARecordType) {
  const Refusal refusals[] = {
      {listed(R"({"type":"x.fleet.vehicle","label":"Vehicle"})"),
       R"(invalid type: string "Vehicle", expected struct Label)"},
      {listed(R"({"type":"x.a.b","label":{"one":"Vehicle"}})"), "missing field `many`"},
      {listed(record_type(R"("title":"Fleet")")),
       "unknown field `title`, expected one of `type`, `label`, `numbering`, `permissions`, "
       "`fields`, `states`, `approval`, `dims`, `retention`, `display`"},
      {listed(record_type(R"("dims":{"branch":"header","department":"none"})")),
       "missing field `project`"},
      {listed(record_type(R"("dims":{"branch":"Header","department":"none","project":"none"})")),
       "unknown variant `Header`, expected one of `header`, `line`, `none`"},
      {listed(record_type(R"("retention":5)")), "invalid type: integer `5`, expected a string"},
      {listed(record_type(R"("numbering":"VEH-")")),
       R"(invalid type: string "VEH-", expected struct Numbering)"},
      {listed(R"({"label":{"one":"a","many":"b"}})"), "missing field `type`"},
      {listed(R"({"type":"x.a.b","label":{"one":"a","many":"b"},"fields":[],"display":"n"})"),
       "missing field `permissions`"},
      {R"([["x.fleet.vehicle",["Vehicle","Vehicles"],null,["v","e"],[],null,null,null,null]])",
       "invalid length 9, expected struct RecordType with 10 elements"},
      {R"([["x.fleet.vehicle",["V","Vs"],null,["v","e"],[],null,null,null,null,"number",1]])",
       "invalid length 11, expected struct RecordType with 10 elements"},
      {R"([["x.fleet.vehicle",["V"],null,["v","e"],[],null,null,null,null,"number"]])",
       "invalid length 1, expected struct Label with 2 elements"},
      {R"({"type":"x.a.b"})", "invalid type: map, expected a sequence"},
  };
  testing::expect_refused<RecordTypes>(refusals);
}

TEST(RecordTypeShape, ARepeatedKeyIsRefusedEvenAfterANull) {
  // The null reads as none, but the key still counts as seen, so the second `numbering` is a
  // duplicate.
  const auto later = testing::expect_duplicate_refused<RecordTypes>(
      listed(record_type(R"("numbering":null,"numbering":{"prefix":"VEH-"})")), "numbering");
  ASSERT_EQ(later.size(), 1U);
  // The value handed back holds the later of the two, the prefix and not the null.
  EXPECT_EQ(later[0].numbering, Numbering{"VEH-"});
}

TEST(RecordTypeShape, LookupMatchesTheWholeNameExactly) {
  // Both records have the same type name; only the first has a retention.
  const auto types = read_text_as<RecordTypes>("[" + record_type(R"("retention":"P1Y")") + "," +
                                               record_type() + "]")
                         .value();
  // Comparing addresses shows that the first of the two equal names is found, in the caller's own
  // vector and not as a copy.
  EXPECT_EQ(find_record_type(types, "x.fleet.vehicle"), &types[0]);
  EXPECT_EQ(find_record_type(types, "x.fleet.Vehicle"), nullptr);
  EXPECT_EQ(find_record_type(types, "x.fleet"), nullptr);
}

}  // namespace
}  // namespace tavoro::ext
