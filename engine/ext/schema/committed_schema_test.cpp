/*
 * Holds the committed JSON Schema against the tables the readers use, so that a key or word
 * changed on one side alone fails a test. Two maps lead from a definition's name to its record
 * shape or word list, and the main test walks the schema's definitions and compares them with what
 * the maps give. Another test checks the schema's own identity and that threads asking at once
 * share one parsed object.
 */
#include "ext/schema/committed_schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ext/manifest.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

// Every definition of the schema, by the shape or the words its reader uses.
const std::map<std::string, const RecordShape*>& record_definitions() {
  // The map keeps addresses, which works because shapes are handed out as references to objects
  // that outlive the call. The key must be spelled as the definition is under `$defs`, since the
  // lookup is by that name.
  static const std::map<std::string, const RecordShape*> kRecords{
      {"Approval", &shape_of<Approval>()},
      {"Branch", &shape_of<Branch>()},
      {"ChoiceOption", &shape_of<ChoiceOption>()},
      {"CreateStep", &shape_of<CreateStep>()},
      {"DateReached", &shape_of<DateReached>()},
      {"Dims", &shape_of<Dims>()},
      {"ExportDef", &shape_of<ExportDef>()},
      {"Field", &shape_of<Field>()},
      {"Form", &shape_of<Form>()},
      {"FormGroup", &shape_of<FormGroup>()},
      {"Label", &shape_of<Label>()},
      {"ManualTrigger", &shape_of<ManualTrigger>()},
      {"Measure", &shape_of<Measure>()},
      {"Nav", &shape_of<Nav>()},
      {"Notify", &shape_of<Notify>()},
      {"Numbering", &shape_of<Numbering>()},
      {"Param", &shape_of<Param>()},
      {"PermissionDef", &shape_of<PermissionDef>()},
      {"PolicyStep", &shape_of<PolicyStep>()},
      {"PolicyTemplate", &shape_of<PolicyTemplate>()},
      {"Recipient", &shape_of<Recipient>()},
      {"RecordPerms", &shape_of<RecordPerms>()},
      {"RecordType", &shape_of<RecordType>()},
      {"Report", &shape_of<Report>()},
      {"Requires", &shape_of<Requires>()},
      {"Schedule", &shape_of<Schedule>()},
      {"SetStep", &shape_of<SetStep>()},
      {"Slot", &shape_of<Slot>()},
      {"States", &shape_of<States>()},
      {"Step", &shape_of<Step>()},
      {"SubmitStep", &shape_of<SubmitStep>()},
      {"Transition", &shape_of<Transition>()},
      {"TransitionStep", &shape_of<TransitionStep>()},
      {"Trigger", &shape_of<Trigger>()},
      {"View", &shape_of<View>()},
      {"Workflow", &shape_of<Workflow>()},
      {"WorkflowLimits", &shape_of<WorkflowLimits>()},
  };
  return kRecords;
}

// Same arrangement for definitions that are a plain list of words. A new enum in the schema needs
// an entry here, or the main test reports it as having no reader.
const std::map<std::string, const WordList*>& word_definitions() {
  static const std::map<std::string, const WordList*> kWords{
      {"DimMode", &words_of<DimMode>()},
      {"FieldClass", &words_of<FieldClass>()},
      {"FieldType", &words_of<FieldType>()},
      {"MeasureOp", &words_of<MeasureOp>()},
      {"OnError", &words_of<OnError>()},
      {"ParamType", &words_of<ParamType>()},
      {"Place", &words_of<Place>()},
      {"TextPattern", &words_of<TextPattern>()},
      {"TransitionBy", &words_of<TransitionBy>()},
      {"ViewKind", &words_of<ViewKind>()},
  };
  return kWords;
}

// Unions the readers try form by form, checked by their own tests.
const std::vector<std::string> kUnionDefinitions{"OneOrMany"};

// Any JSON value: the schema true, or one that says no more than what it is.
bool takes_any_value(const Json& property) {
  // In JSON Schema `true` accepts any value and `false` accepts none, so the boolean is itself the
  // answer.
  if (property.is_boolean()) return property.get<bool>();
  // A description constrains nothing, so an object holding only that still takes any value.
  return property.is_object() && property.size() == 1 && property.contains("description");
}

bool accepts_null(const Json& property) {
  if (property.is_boolean()) return property.get<bool>();
  // The list form, as in `"type":["string","null"]`.
  if (property.contains("type") && property["type"].is_array()) {
    const auto& types = property["type"];
    return std::ranges::find(types, Json("null")) != types.end();
  }
  if (property.contains("anyOf")) {
    // Looks for a branch that is exactly `{"type":"null"}`; one with further keys does not compare
    // equal.
    return std::ranges::find(property["anyOf"], Json{{"type", "null"}}) != property["anyOf"].end();
  }
  return false;
}

// The definition takes the keys the shape reads, in declaration order, with
// the same required keys, null where the reader takes it as none, and an
// empty default where a key absent on read is written all the same.
void expect_record_agrees(const std::string& name, const Json& definition,
                          const RecordShape& shape) {
  SCOPED_TRACE(name);
  EXPECT_EQ(definition["type"], "object");
  // The readers refuse unknown keys, so the schema has to refuse them as well.
  EXPECT_EQ(definition["additionalProperties"], false);
  std::vector<std::string> properties;
  for (const auto& [key, value] : definition["properties"].items()) properties.push_back(key);
  // Vectors compare element by element, so a key out of order fails just as a missing one does.
  EXPECT_EQ(properties, key_names(shape));
  Json required = Json::array();
  for (const KeyShape& key : shape.keys) {
    if (key.presence == Presence::Required) required.push_back(std::string(key.name));
  }
  // A definition without required keys must omit the keyword, not list an empty array. The branch
  // also avoids looking up an absent key in a const object, which the JSON library does not allow.
  if (required.empty()) {
    EXPECT_FALSE(definition.contains("required"));
  } else {
    EXPECT_EQ(definition["required"], required);
  }
  for (const KeyShape& key : shape.keys) {
    const Json& property = definition["properties"][std::string(key.name)];
    SCOPED_TRACE(std::string(key.name));
    // A property that takes any value takes null too, whatever the key's presence, so it says
    // nothing about null meaning none.
    if (!takes_any_value(property)) {
      // Compared in both directions: an optional key must allow null, and a required or defaulted
      // one must not. A slot's `required`, for example, is defaulted, and its reader refuses null.
      EXPECT_EQ(accepts_null(property), key.presence == Presence::Optional);
    }
    const bool written_default =
        key.presence == Presence::Defaulted && key.when_default == WhenDefault::Written;
    // Also fails for a default where none belongs: a report's `groupBy` needs one, while a slot's
    // `required`, left out when false, must have none.
    EXPECT_EQ(property.is_object() && property.contains("default"), written_default);
  }
}

TEST(CommittedSchema, EveryDefinitionAgreesWithItsReader) {
  const auto schema = committed_manifest_schema();
  // The manifest is the root of the schema and not an entry of `$defs`, so the loop below would
  // miss it.
  expect_record_agrees("Manifest", *schema, shape_of<Manifest>());
  for (const auto& [name, definition] : (*schema)["$defs"].items()) {
    // Both calls return the same static map, which is what makes comparing their iterators valid.
    if (const auto record = record_definitions().find(name); record != record_definitions().end()) {
      expect_record_agrees(name, definition, *record->second);
    } else if (const auto words = word_definitions().find(name);
               words != word_definitions().end()) {
      EXPECT_EQ(definition["type"], "string") << name;
      // Copied into strings to match the type read from the schema. Order counts: DimMode must be
      // listed as `header`, `line`, `none`.
      const std::vector<std::string> listed(words->second->words.begin(),
                                            words->second->words.end());
      EXPECT_EQ(definition["enum"].get<std::vector<std::string>>(), listed) << name;
    } else {
      // A definition in neither map must be a known union, so a new one cannot slip in unchecked.
      EXPECT_NE(std::ranges::find(kUnionDefinitions, name), kUnionDefinitions.end())
          << name << " has no reader to agree with";
    }
  }
}

TEST(CommittedSchema, NamesItselfAndIsParsedOnceForEveryThread) {
  const auto schema = committed_manifest_schema();
  EXPECT_EQ((*schema)["$schema"], "https://json-schema.org/draft/2020-12/schema");
  EXPECT_EQ((*schema)["$id"], std::string(kManifestSchemaId));
  EXPECT_EQ((*schema)["title"], "Tavoro block manifest 1");
  EXPECT_EQ((*schema)["description"], "A block manifest, schema `1`.");

  // Sized before the threads start, so no element moves while they write; a thread touches only
  // its own element and needs no lock.
  std::vector<const Json*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&seen, i] { seen[i] = committed_manifest_schema().get(); });
  }
  // The results may be read only once the writing threads have been joined.
  for (std::thread& thread : threads) thread.join();
  for (const Json* each : seen) EXPECT_EQ(each, schema.get());
}

}  // namespace
}  // namespace tavoro::ext
