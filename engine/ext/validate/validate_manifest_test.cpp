/*
 * Feeds whole manifests to the validator and checks the exact findings, and whether a manifest
 * came back. A corpus of cases drives the broad test, each case being raw text or a patch on a
 * shared base manifest, while the remaining tests build inputs at the limits of size, nesting and
 * number of findings. One catalogue is loaded on first use and shared by the tests.
 */
#include "ext/validate/validate.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/compact_text.hpp"
#include "core/json_members.hpp"
#include "core/json_text.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/testing/validation_corpus.hpp"
#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

const Capabilities& corpus_catalogue() {
  static const Capabilities catalogue = [] {
    const std::vector<BlockInfo> modules = {
        {"sales", "Sales"}, {"purchases", "Purchases"}, {"hr", "People"}, {"stock", "Stock"}};
    return load_catalogue(modules).value();
  }();
  return catalogue;
}

// The corpus is a run of JSON values separated by blanks, not one array, so the loop finds where
// each value ends and parses that slice alone.
std::vector<Json> corpus_cases() {
  const std::string_view text = testing::validation_corpus_text();
  std::vector<Json> cases;
  for (std::size_t at = core::skip_json_blanks(text, 0); at < text.size();
       at = core::skip_json_blanks(text, at)) {
    const std::size_t end = core::json_value_end(text, at);
    // Records a failure but still returns the cases read so far. Leaving the loop is necessary, as
    // there is no end from which to go on.
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "corpus text does not read from byte " << at;
      break;
    }
    cases.push_back(core::read_document(text.substr(at, end - at)).value());
    at = end;
  }
  return cases;
}

// A `text` case is used exactly as written, so it can hold input that is not valid JSON. Otherwise
// the base manifest is taken, with the case's JSON Patch applied when there is one, and written
// back to text.
std::string case_text(const Json& test_case) {
  if (test_case.contains("text")) return test_case["text"].get<std::string>();
  Json manifest = core::read_document(testing::validation_base_manifest_text()).value();
  if (test_case.contains("patch")) manifest = manifest.patch(test_case["patch"]);
  return manifest.dump();
}

// A row holds code, pointer, message and hint, plus the fix as compact text when the finding has
// one; a row of four therefore also states that no fix is offered.
std::vector<std::vector<std::string>> corpus_listed(const std::vector<Finding>& findings) {
  std::vector<std::vector<std::string>> rows;
  for (const Finding& finding : findings) {
    rows.push_back({std::string(finding.code()), finding.pointer, finding.message, finding.hint});
    if (finding.fix) rows.back().push_back(core::tree_text(*finding.fix));
  }
  return rows;
}

TEST(ValidationCorpus, EveryCaseGivesExactlyItsFindingsInOrder) {
  const std::vector<Json> cases = corpus_cases();
  // Keeps the test from passing on an empty or cut-off corpus, where the loop would compare little
  // or nothing.
  ASSERT_GE(cases.size(), 14U);
  for (const Json& test_case : cases) {
    const std::string name = test_case.value("case", std::string("(unnamed case)"));
    ValidationInput input{.text = "", .tests = std::nullopt};
    const std::string text = case_text(test_case);
    // The input holds a view, so the text needs a named variable that lives through the call;
    // assigning the result of `case_text` directly would leave the view dangling.
    input.text = text;
    if (test_case.contains("tests")) input.tests = read_package_tests(test_case["tests"]).value();
    ValidateOptions options;
    options.allow_reserved_names = test_case.value("allowReservedNames", false);
    const ValidationResult result = validate_manifest(input, corpus_catalogue(), options);

    std::vector<std::vector<std::string>> expected;
    for (const Json& row : test_case["findings"])
      expected.push_back(row.get<std::vector<std::string>>());
    EXPECT_EQ(corpus_listed(result.findings), expected) << name;
    // CORPUS_DUMP=1 prints what each case gives, as JSON rows: the start of a
    // new case's list, to be checked by hand against the rules before it is kept.
    if (std::getenv("CORPUS_DUMP") != nullptr) {
      std::cerr << "@@" << name << "@@" << Json(corpus_listed(result.findings)).dump() << "\n";
    }
    // Without a `reads` member, a patched case is expected to give a manifest and a raw text case
    // is not. A case that departs from this has to say so.
    EXPECT_EQ(result.manifest.has_value(), test_case.value("reads", !test_case.contains("text")))
        << name;
  }
}

ValidationResult corpus_validated(std::string_view text) {
  return validate_manifest(ValidationInput{.text = text, .tests = std::nullopt}, corpus_catalogue(),
                           ValidateOptions{});
}

// The base manifest's text padded with blanks to exactly `bytes`.
std::string base_text_of_size(std::size_t bytes) {
  std::string text = core::read_document(testing::validation_base_manifest_text()).value().dump();
  // The blanks go just before the closing brace, where JSON ignores them, so size is the one thing
  // that changes. `bytes` must be at least the text's own size, as the unsigned subtraction would
  // wrap.
  text.insert(text.size() - 1, bytes - text.size(), ' ');
  return text;
}

// Tests both sides of the limit: 524288 bytes give a manifest, and 524289 give a single finding
// and none.
TEST(ValidateManifest, ReadsTheLargestTextAndRefusesOneByteMoreUnread) {
  const ValidationResult largest = corpus_validated(base_text_of_size(kMaxManifestTextBytes));
  EXPECT_TRUE(largest.manifest.has_value());

  const ValidationResult larger = corpus_validated(base_text_of_size(kMaxManifestTextBytes + 1));
  EXPECT_FALSE(larger.manifest.has_value());
  EXPECT_EQ(corpus_listed(larger.findings),
            (std::vector<std::vector<std::string>>{
                {"BLOCK_TOO_LARGE", "", "The block is too large: 524289 bytes.",
                 "Split the block and link the parts with `requires`."}}));
}

TEST(ValidateManifest, TextNestedPastTheLimitIsNotStrictJsonAndNeverWalked) {
  // There is one bracket per column, so the expected column 128 shows that parsing stopped at the
  // 128th level, far short of the 10,000 opened.
  const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
  const ValidationResult result = corpus_validated(deep);
  ASSERT_EQ(result.findings.size(), 1U);
  EXPECT_EQ(result.findings[0].code(), "PARSE_JSONC");
  EXPECT_EQ(result.findings[0].message,
            "The manifest is not strict JSON: recursion limit exceeded at line 1 column 128.");
  EXPECT_FALSE(result.manifest.has_value());
}

TEST(ValidateManifest, BranchesNestedAsDeepAsTextMayAreWalkedToTheEnd) {
  Json manifest = core::read_document(testing::validation_base_manifest_text()).value();
  Json steps = Json::array({{{"id", "last"}}});
  // Each pass wraps the steps in three JSON levels: an array, a step and its branch. 40 passes
  // make 120, the innermost array and step add two, and the levels around `steps` add three. That
  // is 125, just below the depth at which the test above is refused.
  for (int depth = 0; depth < 40; ++depth) {
    steps = Json::array(
        {{{"id", "step_" + std::to_string(depth)}, {"branch", {{"if", true}, {"then", steps}}}}});
  }
  manifest["workflows"] = Json::array({{{"id", "deep"},
                                        {"label", "Deep"},
                                        {"trigger", {{"manual", Json::object()}}},
                                        {"steps", steps}}});
  const std::string text = manifest.dump();
  const ValidationResult result = corpus_validated(text);
  ASSERT_TRUE(result.manifest.has_value()) << Json(corpus_listed(result.findings)).dump();
  // Counts the outermost list, which holds one step; the others sit inside its branches.
  EXPECT_EQ(result.manifest->workflows[0].steps.size(), 1U);
}

TEST(ValidateManifest, BuiltInListsThatWorkflowsTriggerOnReadAsRecordTypes) {
  const std::vector<RecordType> targets = trigger_target_types(corpus_catalogue());
  ASSERT_EQ(targets.size(), 1U);
  const RecordType& invoice = targets[0];
  EXPECT_EQ(invoice.type, "sales.invoice");
  EXPECT_EQ(invoice.display, "number");
  EXPECT_TRUE(invoice.numbering.has_value());
  EXPECT_EQ(invoice.label.one, invoice.label.many);
  // The target's `number` field must turn into the numbering checked above and not appear a second
  // time as a plain field.
  EXPECT_TRUE(
      std::ranges::none_of(invoice.fields, [](const Field& f) { return f.key == "number"; }));
  const auto customer = std::ranges::find(invoice.fields, "customer", &Field::key);
  ASSERT_NE(customer, invoice.fields.end());
  EXPECT_EQ(customer->type, FieldType::Link);
  EXPECT_EQ(customer->to, "contacts.customer");
}

TEST(ValidateManifest, KeepsTheFirstFiftyFindingsOfAStageAndEachRepeatOnce) {
  Json manifest = core::read_document(testing::validation_base_manifest_text()).value();
  // Numbering from 100 keeps the keys at three digits, so text order equals numeric order. Of
  // `extra_100` to `extra_159`, the first 50 are kept, ending at `extra_149`.
  for (int i = 0; i < 60; ++i) manifest["extra_" + std::to_string(100 + i)] = 1;
  const std::string text = manifest.dump();
  const ValidationResult result = corpus_validated(text);
  ASSERT_EQ(result.findings.size(), kMaxFindingsPerStage);
  EXPECT_EQ(result.findings.front().pointer, "/extra_100");
  EXPECT_EQ(result.findings.back().pointer, "/extra_149");

  ValidateOptions fewer;
  // Shows that the cap comes from the options: the same 60 problems now give three findings.
  fewer.stage_cap = 3;
  const ValidationResult capped = validate_manifest(
      ValidationInput{.text = text, .tests = std::nullopt}, corpus_catalogue(), fewer);
  EXPECT_EQ(capped.findings.size(), 3U);
}

}  // namespace
}  // namespace tavoro::ext
