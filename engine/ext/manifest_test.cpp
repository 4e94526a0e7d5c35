/*
 * Checks that a manifest read from JSON text equals the one read from a parsed value tree, that
 * bad input is refused with fixed messages, and that writing gives compact text in declaration
 * order. The texts are largely built by adding members to one minimal manifest and are then passed
 * to both readers. Accepted manifests are compared as structs and as written text, refused ones by
 * fault or described error. The readers are expected to differ over a repeated record key and over
 * the line and column of an error. The tests share only constants and helpers, so they can run in
 * any order.
 */
#include "ext/manifest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/compact_text.hpp"
#include "core/json_text.hpp"

namespace tavoro::ext {
namespace {

// Holds the seven required keys in declaration order and without spaces, because the written text
// is compared with it byte for byte. It must end in a single closing brace, which with_minimal
// cuts off.
constexpr std::string_view kMinimal =
    R"({"manifest":1,"id":"x.fleet","version":"1.0.0","catalogue":3,"name":"Fleet",)"
    R"("summary":"Vehicles and their trips.","place":"Stock"})";

// Both readers on the same text: the value reader on the text's value tree.
ReadResult<Manifest> read_from_tree(std::string_view text) {
  // A tree that cannot be built ends the read here with its own error, so the caller gets one
  // result type whichever stage failed.
  auto tree = core::read_value_tree(text);
  if (!tree) return std::unexpected(std::move(tree).error());
  return read_manifest_value(*tree);
}

// Replaces the closing brace by a comma, the new members and a new brace: `"scopes":[]` gives the
// minimal text ending in `"place":"Stock","scopes":[]}`. The members come without braces around
// them and must not be empty, or the text would end in a stray comma. A key that kMinimal already
// has is then in the text twice.
std::string with_minimal(std::string_view extra_members) {
  std::string text(kMinimal);
  text.pop_back();
  return text + "," + std::string(extra_members) + "}";
}

TEST(ManifestShape, MinimalManifestWritesItsSevenKeysAlone) {
  const auto manifest = read_manifest_text(kMinimal);
  // The streamed part of a gtest assertion is evaluated only when it fails, so error() is not
  // called on a result that holds a manifest. The ASSERT form leaves the test at once, which keeps
  // the dereferences below from reaching an empty result.
  ASSERT_TRUE(manifest) << describe(manifest.error());
  EXPECT_EQ(manifest->place, Place::Stock);
  EXPECT_TRUE(manifest->requires_blocks.blocks.empty());
  EXPECT_TRUE(manifest->role_defaults.empty());
  EXPECT_EQ(manifest_to_text(*manifest), kMinimal);
  // The value writer leaves defaults out just as the text writer does, so the tree has the seven
  // required members and no empty lists.
  EXPECT_EQ(manifest_to_value(*manifest).size(), 7U);
  EXPECT_EQ(read_from_tree(kMinimal), manifest);

  // Empty lists, an empty role map, a requires without blocks and a null
  // $schema are written, and so hashed, as if they were left out.
  const auto spelled = read_manifest_text(
      with_minimal(R"("$schema":null,"requires":{"blocks":[]},"permissions":[],"roleDefaults":{},)"
                   R"("scopes":[],"records":[],"forms":[],"views":[],"exports":[],"slots":[],)"
                   R"("params":[],"workflows":[],"reports":[])"));
  ASSERT_TRUE(spelled) << describe(spelled.error());
  EXPECT_EQ(spelled, manifest);
  EXPECT_EQ(core::tree_text(manifest_to_value(*spelled)),
            core::tree_text(manifest_to_value(*manifest)));
  // Here `blocks` itself is left out, which reads as the same empty list as the spelled
  // `"blocks":[]` above.
  EXPECT_EQ(read_manifest_text(with_minimal(R"("requires":{})")), manifest);
}

TEST(ManifestShape, ARecordMayBeGivenAsTheArrayOfItsValues) {
  // In the array form a value's position picks its key, so `x.fleet.view` is the id and `See` the
  // label. The object form gives label first to show that order does not matter there. Both are
  // written as an object with id before label.
  const auto as_array =
      read_manifest_text(with_minimal(R"("permissions":[["x.fleet.view","See"]])"));
  const auto as_object =
      read_manifest_text(with_minimal(R"("permissions":[{"label":"See","id":"x.fleet.view"}])"));
  ASSERT_TRUE(as_array) << describe(as_array.error());
  EXPECT_EQ(as_array, as_object);
  EXPECT_EQ(manifest_to_text(*as_array),
            with_minimal(R"("permissions":[{"id":"x.fleet.view","label":"See"}])"));
  // The manifest itself too, up to its last required value.
  const auto whole = read_manifest_text(R"([null,1,"x.a","1.0.0",0,"A","S","Home"])");
  // The leading null stands for the optional `$schema`, and the next seven values run from
  // manifest to place. The twelve keys after place are left to their defaults, so 8 of 20 values
  // are enough.
  ASSERT_TRUE(whole) << describe(whole.error());
  EXPECT_EQ(whole->id, "x.a");
  // Without `Home` the required place has no value. The message gives the length found, 7, and the
  // full count of keys, 20, and is placed at the start of the array.
  EXPECT_EQ(describe(read_manifest_text(R"([null,1,"x.a","1.0.0",0,"A","S"])").error()),
            "invalid length 7, expected struct Manifest with 20 elements at line 1 column 1");
}

TEST(ManifestShape, MaximalManifestWritesBackByteForByte) {
  // Every key of every record in declaration order, nothing left to a default.
  const std::string text =
      R"({"$schema":"https://tavoro.app/developers/schemas/block-manifest-1.json","manifest":1,)"
      R"("id":"x.fleet","version":"1.2.0","catalogue":7,"name":"Fleet","summary":"Vehicles.",)"
      R"("place":"Stock","requires":{"blocks":["hr","x.base"]},)"
      R"("permissions":[{"id":"x.fleet.view","label":"See vehicles"},)"
      R"({"id":"x.fleet.edit","label":"Change vehicles"}],)"
      R"("roleDefaults":{"Accountant":["x.fleet.view"],"Owner":["x.fleet.view","x.fleet.edit"]},)"
      R"("scopes":["bills.create@1"],)"
      R"("records":[{"type":"x.fleet.vehicle","label":{"one":"Vehicle","many":"Vehicles"},)"
      R"("numbering":{"prefix":"VEH-"},)"
      R"("permissions":{"view":"x.fleet.view","edit":"x.fleet.edit"},)"
      R"("fields":[{"key":"plate","type":"text","label":"Plate","required":true,"unique":true,)"
      R"("index":true,"material":true,"system":true,"deprecated":true,"class":"identity",)"
      R"("purpose":"Identifies the vehicle on the road.","max":12,"pattern":"plate_ke",)"
      R"("scale":0,"to":"stock.item","options":[{"value":"a","label":"A"}],)"
      R"("fields":[{"key":"leg","type":"lines","fields":[{"key":"km","type":"quantity"}]}]}],)"
      R"("states":{"initial":"draft","list":["draft","sent","approved"],"terminal":["approved"],)"
      R"("transitions":[{"from":["draft"],"action":"send","to":"sent","perm":"x.fleet.edit",)"
      R"("by":"workflow","note":true,"undoAction":"recall"},)"
      R"({"from":"sent","action":"approve","to":"approved"}],"editableIn":["draft"]},)"
      R"("approval":{"amountField":"cost","submitAction":"send",)"
      R"("policyTemplate":{"minAmount":"$param.limit","steps":[{"slot":"approver"}]}},)"
      R"("dims":{"branch":"header","department":"line","project":"none"},)"
      R"("retention":"P7Y","display":"plate"}],)"
      R"("forms":[{"record":"x.fleet.vehicle","groups":[{"label":"Road","fields":["plate"]}]}],)"
      R"("views":[{"id":"vehicles","record":"x.fleet.vehicle","kind":"board",)"
      R"("columns":["plate","state"],"filters":["plate"],)"
      R"("nav":{"place":"Stock","label":"Vehicles"}}],)"
      R"("exports":[{"record":"x.fleet.vehicle","dateField":"bought"}],)"
      R"("slots":[{"id":"approver","kind":"ref<person>","filter":{"type":"staff"},)"
      R"("required":true,"label":"Approver"}],)"
      R"("params":[{"id":"limit","type":"money","default":"5000.00","min":"0.00",)"
      R"("max":"90000.00","options":[{"value":"v","label":"V"}],"label":"Limit"}],)"
      R"("workflows":[{"id":"remind","label":"Remind","order":2,)"
      R"("trigger":{"after":"bills.create@1","record":"x.fleet.vehicle","created":false,)"
      R"("transitioned":"sent","updated":["plate"],"dateReached":{"field":"due","days":3},)"
      R"("approvalDecided":"x.fleet.vehicle","status":"approved",)"
      R"("schedule":{"cron":"0 6 * * 1","tz":"book"},)"
      R"("manual":{"record":"x.fleet.vehicle","view":"vehicles"}},)"
      R"("when":{"eq":["$record.plate","A"]},)"
      R"("steps":[{"id":"s1","call":"bills.create@1",)"
      R"("args":{"amount":"$record.cost","supplierId":"$slot.supplier"},)"
      R"("create":{"record":"x.fleet.trip","fields":{"km":1}},)"
      R"("transition":{"record":"$record","action":"send","set":{"note":"x"}},)"
      R"("set":{"record":"$steps.s0","fields":{"plate":null}},"submit":{"record":"$record"},)"
      R"("notify":{"to":[{"role":"$slot.r","person":"$slot.approver","employee":"$record.driver",)"
      R"("managerOf":"$record","creator":"$record"}],"text":"{{record.number}}"},)"
      R"("branch":{"if":true,"then":[{"id":"t"}],"else":[{"id":"e","onError":"stop"}]},)"
      R"("onError":"todo"}],"limits":{"steps":5,"postings":1,"value":"100.00","notify":2}}],)"
      R"("reports":[{"id":"by_plate","label":"By plate","record":"x.fleet.vehicle",)"
      R"("groupBy":["plate"],"byMonth":"created_at","measure":{"op":"sum","field":"cost"}}]})";
  const auto manifest = read_manifest_text(text);
  ASSERT_TRUE(manifest) << describe(manifest.error());
  // Byte equality also shows that given values are kept even when they look like nothing:
  // `"created":false`, `"scale":0` and the null for `plate` inside a `set` all come back. A new
  // manifest key belongs in the text above at its declared place, or this test no longer covers
  // it.
  EXPECT_EQ(manifest_to_text(*manifest), text);
  // The tree reader has to agree on the full manifest, nested steps and free-form arguments
  // included, not just on the small samples of the other tests.
  EXPECT_EQ(read_from_tree(text), manifest);
  // Reading what the value writer gave yields the same manifest again.
  EXPECT_EQ(read_manifest_value(manifest_to_value(*manifest)), manifest);
  // Compares the written tree with one parsed straight from the text, so a member dropped or added
  // by the value writer shows even if the manifest reader would overlook it.
  EXPECT_EQ(core::tree_text(manifest_to_value(*manifest)),
            core::tree_text(core::read_value_tree(text).value()));
}

// One input and the message both readers must give for it. The message has no line and column,
// since the loops clear them before describing the error.
struct RefusedCase {
  std::string members;  // added to the minimal manifest, or a whole text
  std::string message;
};

TEST(ManifestShape, ReadersRefuseByTheSharedRules) {
  // Null is refused for `requires` and for a list, although `$schema` accepts it: a key that may
  // be left out does not thereby accept null. Both required values of a permission must be there
  // in the array form, and a third is refused too. For a record with a single key, such as
  // `requires`, the message names that key without `one of`.
  const RefusedCase cases[] = {
      {R"("title":"x")",
       "unknown field `title`, expected one of `$schema`, `manifest`, `id`, `version`, "
       "`catalogue`, `name`, `summary`, `place`, `requires`, `permissions`, `roleDefaults`, "
       "`scopes`, `records`, `forms`, `views`, `exports`, `slots`, `params`, `workflows`, "
       "`reports`"},
      {R"("requires":null)", "invalid type: null, expected struct Requires"},
      {R"("permissions":null)", "invalid type: null, expected a sequence"},
      {R"("permissions":[{"id":"x.fleet.view"}])", "missing field `label`"},
      {R"("permissions":[["x.fleet.view"]])",
       "invalid length 1, expected struct PermissionDef with 2 elements"},
      {R"("permissions":[["x.a","A","B"]])",
       "invalid length 3, expected struct PermissionDef with 2 elements"},
      {R"("roleDefaults":{"Owner":"x.fleet.view"})",
       R"(invalid type: string "x.fleet.view", expected a sequence)"},
      {R"("requires":{"blocks":["hr"],"optional":[]})",
       "unknown field `optional`, expected `blocks`"},
  };
  for (const RefusedCase& refused : cases) {
    const std::string text = with_minimal(refused.members);
    // The braced list holds a copy of each result, so the loop body runs once for the text reader
    // and once for the tree reader. Both must return the same type for the list to be deduced.
    for (const auto& read : {read_manifest_text(text), read_from_tree(text)}) {
      ASSERT_FALSE(read) << text;
      // Copied because the loop variable is const, and the position has to be changed.
      ReadError error = read.error();
      // The text reader places its errors and the tree reader does not. With both numbers at zero
      // describe leaves out the ` at line ...` ending, so one expected message fits both.
      error.line = error.column = 0;
      EXPECT_EQ(describe(error), refused.message) << text;
    }
  }
}

TEST(ManifestShape, IntegersAndWordsKeepTheirWidthAndCase) {
  // Unlike the cases of the test before, these are whole objects whose members are put into the
  // minimal tree. 4294967296 is 2^32, one more than a u32 holds. A number written with a fraction
  // or exponent counts as floating point even when it is whole, so both `1.0` and `1e0` are
  // refused and shown as `1.0`.
  const RefusedCase cases[] = {
      {R"({"manifest":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"manifest":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"manifest":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"manifest":1e0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"catalogue":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"place":"home"})",
       "unknown variant `home`, expected one of `Home`, `Sales`, `Purchases`, `Money`, `Stock`, "
       "`People`, `Reports`, `Settings`"},
      {R"({"place":{"Home":null,"Sales":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"place":{"Home":1}})", "invalid type: integer `1`, expected unit variant"},
      {R"({"place":1})", "invalid type: integer `1`, expected enum Place"},
  };
  for (const RefusedCase& refused : cases) {
    // The member is set in a tree instead of being appended to the text as with_minimal does.
    // Appending a second `manifest` would make the text reader refuse the repeated key and never
    // show the message for the value.
    Json tree = core::read_value_tree(kMinimal).value();
    const Json member = core::read_value_tree(refused.members).value();
    for (const auto& [name, value] : member.items()) core::put_member(tree, name, value);
    // The text is written from the changed tree, so both readers judge the same content.
    const std::string text = core::tree_text(tree);
    for (const auto& read : {read_manifest_text(text), read_manifest_value(tree)}) {
      ASSERT_FALSE(read) << text;
      ReadError error = read.error();
      error.line = error.column = 0;
      EXPECT_EQ(describe(error), refused.message) << text;
    }
  }
  // A word may also be given as an object with that word as its single key and null as its value;
  // writing turns it back into the plain word. The reader takes 2 for `manifest` and `1` for
  // `version`, so it checks their types and not which number or version form they hold.
  const auto second = read_manifest_text(R"({"manifest":2,"id":"x.a","version":"1","catalogue":0,)"
                                         R"("name":"A","summary":"S","place":{"Home":null}})");
  ASSERT_TRUE(second) << describe(second.error());
  EXPECT_EQ(second->manifest, 2U);
  EXPECT_EQ(second->place, Place::Home);
  EXPECT_EQ(manifest_to_value(*second)["place"], "Home");
}

TEST(ManifestShape, TheFirstMissingKeyInDeclarationOrderIsNamed) {
  // The order of keys in the text has no influence. In the second case manifest, id, version and
  // catalogue are all missing, and manifest is named because it is declared first; in the third,
  // id comes before the missing version, name and summary.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({})", "missing field `manifest`"},
      {R"({"place":"Home","summary":"S","name":"N"})", "missing field `manifest`"},
      {R"({"manifest":1,"catalogue":2,"place":"Home"})", "missing field `id`"},
      {R"({"manifest":1,"id":"x.a","version":"1","catalogue":2,"name":"N","place":"Home"})",
       "missing field `summary`"},
  };
  for (const auto& [text, message] : cases) {
    const auto read = read_manifest_text(text);
    ASSERT_FALSE(read) << text;
    // A missing key has no value to point at, so the error is placed where the record begins, here
    // the opening brace of the text.
    EXPECT_EQ(describe(read.error()), std::string(message) + " at line 1 column 1") << text;
  }
}

TEST(ManifestShape, DuplicateKeysAreRefusedInTextAndLastWinsInAValue) {
  const std::string text = with_minimal(R"("name":"Trucks")");
  const auto from_text = read_manifest_text(text);
  ASSERT_FALSE(from_text);
  EXPECT_EQ(from_text.error().fault, core::ReadFault::DuplicateField);
  EXPECT_EQ(from_text.error().name, "name");
  // Building the tree keeps the last value of a repeated key, so by the time the manifest is read
  // there is just one `name` left and nothing to refuse.
  const auto from_value = read_from_tree(text);
  ASSERT_TRUE(from_value) << describe(from_value.error());
  EXPECT_EQ(from_value->name, "Trucks");

  // A role given twice keeps its later list in either reader, and roles are
  // written in byte order whatever order they were given in.
  const std::string roles =
      with_minimal(R"("roleDefaults":{"Viewer":["x.a"],"Accountant":["x.b"],"Viewer":["x.c"]})");
  // Role names are keys of a map and not fields of a record, so the text reader does not apply its
  // duplicate check to them.
  for (const auto& read : {read_manifest_text(roles), read_from_tree(roles)}) {
    ASSERT_TRUE(read) << describe(read.error());
    // The later list replaces the earlier one and is not merged with it: `x.a` is gone.
    EXPECT_EQ(read->role_defaults.at("Viewer"), std::vector<std::string>{"x.c"});
    EXPECT_NE(manifest_to_text(*read).find(R"({"Accountant":["x.b"],"Viewer":["x.c"]})"),
              std::string::npos);
  }
}

TEST(ManifestShape, ATextErrorIsPlacedAtTheValueAtFault) {
  // Ordinary string literals are used because the line breaks count. On the third line two spaces,
  // `"records":[{` and `"type":` fill columns 1 to 21, so the 7 stands at column 22, counted from
  // 1.
  const auto read = read_manifest_text(
      "{\"manifest\":1,\"id\":\"x.a\",\"version\":\"1\",\"catalogue\":2,\"name\":\"N\",\n"
      "\"summary\":\"S\",\"place\":\"Home\",\n  \"records\":[{\"type\":7}]}");
  ASSERT_FALSE(read);
  EXPECT_EQ(describe(read.error()),
            "invalid type: integer `7`, expected a string at line 3 column 22");
  // A value read from a tree has no text to be placed in.
  const auto tree = core::read_value_tree(R"({"manifest":"1"})").value();
  // The wrong type is reported although id and the other required keys are missing as well: values
  // are judged as they are met, ahead of the check for missing keys.
  EXPECT_EQ(describe(read_manifest_value(tree).error()),
            R"(invalid type: string "1", expected u32)");
}

// Gives a text nested exactly `depth` levels: depth 5 puts `[[]]` in `default`, two levels below
// the three of the manifest. Depth must be at least 4, since at 3 no value would follow `default`,
// and below that the unsigned subtraction wraps round.
std::string param_default_nested(std::size_t depth) {
  // The manifest and its params list and param object take three levels.
  return with_minimal(R"("params":[{"id":"p","type":"count","default":)" +
                      std::string(depth - 3, '[') + std::string(depth - 3, ']') + "}]");
}

TEST(ManifestShape, NestingPastTheTextLimitIsRefusedByBothReaders) {
  // The limit itself is still allowed, so a manifest of exactly this depth must read, write back
  // and compare equal in both readers.
  const std::string deepest = param_default_nested(core::kMaxJsonDepth);
  const auto kept = read_manifest_text(deepest);
  ASSERT_TRUE(kept) << describe(kept.error());
  EXPECT_EQ(manifest_to_text(*kept), deepest);
  EXPECT_EQ(read_from_tree(deepest), kept);

  // The first depth is one level too many and pins the exact limit; the second is far beyond it.
  for (const std::size_t depth : {core::kMaxJsonDepth + 1, std::size_t{10'000}}) {
    const std::string text = param_default_nested(depth);
    const auto from_text = read_manifest_text(text);
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error().fault, core::ReadFault::RecursionLimit);
    // A tree built elsewhere, as deep as that, is refused before it is walked.
    Json tree = core::read_value_tree(kMinimal).value();
    Json param = Json::object();
    param["id"] = "p";
    param["type"] = "count";
    // Points into param, so the nesting must be finished before param is moved into the list
    // below.
    Json* inner = &param["default"];
    // Starts at 3 for the same three outer levels, so depth 5 adds two arrays. Each turn makes the
    // current value an array with one null and steps into that null, which the next turn replaces.
    // An array gets no second element, so the pointer is not invalidated by growth.
    for (std::size_t i = 3; i < depth; ++i) {
      *inner = Json::array();
      inner->push_back(Json());
      inner = &inner->back();
    }
    Json params = Json::array();
    // Moving hands over the nested arrays as they are, where a copy would go through every level
    // again.
    params.push_back(std::move(param));
    core::put_member(tree, "params", std::move(params));
    const auto from_value = read_manifest_value(tree);
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error().fault, core::ReadFault::RecursionLimit);
  }
}

}  // namespace
}  // namespace tavoro::ext
