/*
 * Pins the exact English given for keys, references, expressions and whole workflows. Expressions
 * run from one table, with and without a record in scope, and workflows go through `preview_of`,
 * which collects the lines. The contexts hold references, so each test keeps its manifest and
 * catalogue in named locals for as long as a context is used.
 */
#include "ext/preview/plain_english.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/testing/fleet_manifest.hpp"

namespace tavoro::ext {
namespace {

// Loads the catalogue with no extra blocks. If loading fails the test is marked as failed, but an
// empty catalogue is returned so that nothing is dereferenced.
Capabilities english_test_catalogue() {
  auto catalogue = load_catalogue({});
  EXPECT_TRUE(catalogue);
  return catalogue ? *catalogue : Capabilities{};
}

TEST(PlainEnglish, TextPieces) {
  EXPECT_EQ(humanize_key("dueDate"), "due date");
  EXPECT_EQ(humanize_key("due_date"), "due date");
  // The leading space is the expected result for a key that starts with a capital.
  EXPECT_EQ(humanize_key("Total"), " total");
  EXPECT_EQ(lower_first("Trip cost"), "trip cost");
  EXPECT_EQ(lower_first(""), "");
  const std::vector<std::string> three{"a", "b", "c"};
  EXPECT_EQ(join_with_and(three), "a, b and c");
  EXPECT_EQ(join_with_and(std::span(three).first(1)), "a");
  EXPECT_EQ(join_with_and({}), "");
  // Blanks inside the braces are trimmed, and the unclosed pair at the end adds no name.
  EXPECT_EQ(placeholder_names("{{ record.total }} and {{param.x}} then {{open"),
            (std::vector<std::string>{"record.total", "param.x"}));
  EXPECT_EQ(field_class_phrase(FieldClass::Identity), "Identity details, masked");
}

TEST(PlainEnglish, ReferencesAndExpressions) {
  const Manifest manifest = testing::fleet_manifest();
  const Capabilities catalogue = english_test_catalogue();
  const RecordType* trip = &manifest.records.front();
  const DescribeContext context{manifest, catalogue, trip};
  // Without a record there are no field labels, so "$record.total" reads "total" here and "Trip
  // cost" in the scoped context.
  const DescribeContext unscoped{manifest, catalogue, nullptr};
  const auto english = [&](const DescribeContext& in, std::string_view text) {
    return describe_expr(in, core::Json::parse(text));
  };
  // `unscoped` may be left empty, which skips the second check for that row.
  struct Case {
    std::string_view expression;
    std::string_view scoped;
    std::string_view unscoped;
  };
  // Some rows hold malformed expressions on purpose: too few operands, two operators in one
  // object, an unknown operator, an empty object. The `lookup` row reads "a lookup of field"
  // because its operand is an object whose smallest key is "field", and that key is worded as an
  // unknown operator, by its name.
  const Case cases[] = {
      {R"("$record")", "it", "it"},
      {R"("$record.createdBy")", "the creator", "the creator"},
      {R"("$record.dims.branch")", "its branch, department and project branch",
       "its branch, department and project branch"},
      {R"("$record.total")", "Trip cost", "total"},
      {R"("$record.driver.firstName")", "driver first name", "driver first name"},
      {R"("$param.limit")", "limit", "limit"},
      {R"("$param.max_km")", "max km", "max km"},
      {R"("$slot.approvers")", "approvers", "approvers"},
      {R"("$slot.account")", "account", "account"},
      {R"("$steps.pay")", "the result from step pay", "the result from step pay"},
      {R"("$steps.pay.amountDue")", "the amount due from step pay", "the amount due from step pay"},
      {R"("$error.code")", "the error", "the error"},
      {R"("$other")", R"("$other")", R"("$other")"},
      {R"({"eq":["$record.status","open"]})", R"(status is "open")", R"(status is "open")"},
      {R"({"gte":["$record.total","5000.00"]})", "Trip cost is at least 5000",
       "total is at least 5000"},
      {R"({"gt":["$record.total","12.50"]})", "Trip cost is more than 12.50",
       "total is more than 12.50"},
      {R"({"all":[{"lt":[1,2]},{"ne":[null,true]}]})", "1 is less than 2, and nothing is not true",
       ""},
      {R"({"any":[{"lte":[1,2]},{"exists":"$record"},false]})",
       "1 is at most 2, or it is set, or false", ""},
      {R"({"in":["$record.status"]})", "status is one of ", ""},
      {R"({"not":{"exists":"$record.total"}})", "not (Trip cost is set)", ""},
      {R"(["a","b","c"])", R"("a", "b" and "c")", ""},
      {R"({"daysBetween":[{"today":[]},"$record.dueDate"]})", "days from today to due date", ""},
      {R"({"concat":["$record.destination"," km"]})", R"(destination + " km")", ""},
      {R"({"round":{"mul":["$record.total",{"div":[1,3]}]}})",
       "Trip cost times 1 divided by 3 rounded", ""},
      {R"({"add":[1],"sub":[2,3]})", "1 plus ", ""},
      {R"({"lookup":{"op":"contacts.get@1","field":"name"}})", "a lookup of field", ""},
      {R"({"when":1})", "when", ""},
      {R"({})", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(english(context, c.expression), c.scoped) << c.expression;
    // An empty string means "not checked", so a row can't use it to expect empty text.
    if (!c.unscoped.empty()) {
      EXPECT_EQ(english(unscoped, c.expression), c.unscoped) << c.expression;
    }
  }
}

TEST(PlainEnglish, ExpressionsDeeperThanAnyManifestReadAsNothingBelowTheBound) {
  const Manifest manifest;
  const Capabilities catalogue;
  core::Json deep = "$record";
  // Moving the tree into each new layer avoids copying all the layers built so far on every round.
  for (int i = 0; i < 10'000; ++i) deep = core::Json{{"not", std::move(deep)}};
  const std::string english = describe_expr({manifest, catalogue, nullptr}, deep);
  EXPECT_TRUE(english.starts_with("not (not ("));
  // The innermost "$record" would read "it". Its absence shows that wording stopped at the bound
  // before reaching the bottom, while the check above shows that the outer layers were still
  // worded.
  EXPECT_EQ(english.find("it"), std::string::npos);
}

// The record is passed in rather than worked out from the trigger, so a test can choose how fields
// are labelled. `at` throws on a bad workflow index, where `[]` would be undefined.
std::vector<std::string> preview_of(const Manifest& manifest, std::size_t workflow,
                                    const RecordType* record) {
  const Capabilities catalogue = english_test_catalogue();
  std::vector<std::string> lines;
  describe_workflow({manifest, catalogue, record}, manifest.workflows.at(workflow).steps, 0, lines);
  return lines;
}

TEST(PlainEnglish, WorkflowPreviewOfAWholeManifest) {
  const Manifest manifest = testing::fleet_manifest();
  const RecordType* trip = &manifest.records.front();
  // A placeholder in a message is shown as its worded name in square brackets.
  EXPECT_EQ(preview_of(manifest, 0, trip),
            (std::vector<std::string>{R"(Remind driver: "[destination] is due")"}));
  // Covers the failure notes in brackets and both arms of a branch: nested steps are indented by
  // two spaces, while "Otherwise:" stands level with its "If" line.
  EXPECT_EQ(
      preview_of(manifest, 1, trip),
      (std::vector<std::string>{
          "Create a bill (if it can't: add a to-do)",
          R"(If status is "open":)",
          "  Move it to done and note the approved note (if it can't: stop)",
          "Otherwise:",
          R"(  Tell the person who made it and everyone in approvers: "[destination] is over [limit]")",
          "Create a vehicle (if it can't: stop)",
      }));
}

// Tries one small shape per step, with no record in scope. Eight steps give seven lines, because
// "seven" has no action and adds nothing, and "eight" has an empty branch that leaves just its
// heading.
TEST(PlainEnglish, WorkflowPreviewOfSmallSteps) {
  const auto manifest = read_manifest_text(R"({"manifest":1,"id":"x.a","version":"1.0.0",
    "catalogue":44,"name":"A","summary":"S","place":"Home","workflows":[{"id":"w","label":"W",
    "trigger":{"manual":{}},"steps":[
      {"id":"one","set":{"record":"$steps.made","fields":{"b_key":1,"aKey":2}}},
      {"id":"two","submit":{"record":"$record"},"onError":"todo"},
      {"id":"three","transition":{"record":"$record","action":"finish_up"}},
      {"id":"four","call":"nothing.here@1"},
      {"id":"five","create":{"record":"x.a.none","fields":{}}},
      {"id":"six","notify":{"to":[],"text":"Hi {{who}} {{unclosed"}},
      {"id":"seven"},
      {"id":"eight","branch":{"if":true,"then":[]}}]}]})");
  // This has to stop the test on failure, since the next line dereferences the result.
  ASSERT_TRUE(manifest) << describe(manifest.error());
  // Field names come out sorted, "a key" before "b key", though the text gives them the other way
  // round. The unknown operation and record type are shown by their ids, an empty `to` leaves the
  // space after "Remind" bare, and the unclosed "{{" stays in the message as written.
  EXPECT_EQ(preview_of(*manifest, 0, nullptr),
            (std::vector<std::string>{
                "Set a key and b key on the result from step made",
                "Ask for an OK on it (if it can't: add a to-do)",
                "Move it to finish up",
                "nothing.here@1",
                "Create a x.a.none",
                R"(Remind : "Hi [who] {{unclosed")",
                "If true:",
            }));
}

}  // namespace
}  // namespace tavoro::ext
