#include "ext/validate/validate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/compact_text.hpp"
#include "core/json_members.hpp"
#include "core/json_text.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/testing/validation_corpus.hpp"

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

std::vector<Json> corpus_cases() {
  const std::string_view text = testing::validation_corpus_text();
  std::vector<Json> cases;
  for (std::size_t at = core::skip_json_blanks(text, 0); at < text.size();
       at = core::skip_json_blanks(text, at)) {
    const std::size_t end = core::json_value_end(text, at);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "corpus text does not read from byte " << at;
      break;
    }
    cases.push_back(core::read_document(text.substr(at, end - at)).value());
    at = end;
  }
  return cases;
}

std::string case_text(const Json& test_case) {
  if (test_case.contains("text")) return test_case["text"].get<std::string>();
  Json manifest = core::read_document(testing::validation_base_manifest_text()).value();
  if (test_case.contains("patch")) manifest = manifest.patch(test_case["patch"]);
  return manifest.dump();
}

std::vector<std::vector<std::string>> listed(const std::vector<Finding>& findings) {
  std::vector<std::vector<std::string>> rows;
  for (const Finding& finding : findings) {
    rows.push_back({std::string(finding.code()), finding.pointer, finding.message, finding.hint});
    if (finding.fix) rows.back().push_back(core::tree_text(*finding.fix));
  }
  return rows;
}

TEST(ValidationCorpus, EveryCaseGivesExactlyItsFindingsInOrder) {
  const std::vector<Json> cases = corpus_cases();
  ASSERT_GE(cases.size(), 14U);
  for (const Json& test_case : cases) {
    const std::string name = test_case.value("case", std::string("(unnamed case)"));
    ValidationInput input{.text = "", .tests = std::nullopt};
    const std::string text = case_text(test_case);
    input.text = text;
    if (test_case.contains("tests")) input.tests = read_package_tests(test_case["tests"]).value();
    ValidateOptions options;
    options.allow_reserved_names = test_case.value("allowReservedNames", false);
    const ValidationResult result = validate_manifest(input, corpus_catalogue(), options);

    std::vector<std::vector<std::string>> expected;
    for (const Json& row : test_case["findings"])
      expected.push_back(row.get<std::vector<std::string>>());
    EXPECT_EQ(listed(result.findings), expected) << name;
    if (std::getenv("CORPUS_DUMP") != nullptr) {
      std::cerr << "@@" << name << "@@" << Json(listed(result.findings)).dump() << "\n";
    }
    EXPECT_EQ(result.manifest.has_value(), test_case.value("reads", !test_case.contains("text")))
        << name;
  }
}

ValidationResult validated(std::string_view text) {
  return validate_manifest(ValidationInput{.text = text, .tests = std::nullopt}, corpus_catalogue(),
                           ValidateOptions{});
}

// The base manifest's text padded with blanks to exactly `bytes`.
std::string base_text_of_size(std::size_t bytes) {
  std::string text = core::read_document(testing::validation_base_manifest_text()).value().dump();
  text.insert(text.size() - 1, bytes - text.size(), ' ');
  return text;
}

TEST(ValidateManifest, ReadsTheLargestTextAndRefusesOneByteMoreUnread) {
  const ValidationResult largest = validated(base_text_of_size(kMaxManifestTextBytes));
  EXPECT_TRUE(largest.manifest.has_value());

  const ValidationResult larger = validated(base_text_of_size(kMaxManifestTextBytes + 1));
  EXPECT_FALSE(larger.manifest.has_value());
  EXPECT_EQ(listed(larger.findings),
            (std::vector<std::vector<std::string>>{
                {"BLOCK_TOO_LARGE", "", "The block is too large: 524289 bytes.",
                 "Split the block and link the parts with `requires`."}}));
}

TEST(ValidateManifest, TextNestedPastTheLimitIsNotStrictJsonAndNeverWalked) {
  const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
  const ValidationResult result = validated(deep);
  ASSERT_EQ(result.findings.size(), 1U);
  EXPECT_EQ(result.findings[0].code(), "PARSE_JSONC");
  EXPECT_EQ(result.findings[0].message,
            "The manifest is not strict JSON: recursion limit exceeded at line 1 column 128.");
  EXPECT_FALSE(result.manifest.has_value());
}

TEST(ValidateManifest, KeepsTheFirstFiftyFindingsOfAStageAndEachRepeatOnce) {
  Json manifest = core::read_document(testing::validation_base_manifest_text()).value();
  for (int i = 0; i < 60; ++i) manifest["extra_" + std::to_string(100 + i)] = 1;
  const std::string text = manifest.dump();
  const ValidationResult result = validated(text);
  ASSERT_EQ(result.findings.size(), kMaxFindingsPerStage);
  EXPECT_EQ(result.findings.front().pointer, "/extra_100");
  EXPECT_EQ(result.findings.back().pointer, "/extra_149");

  ValidateOptions fewer;
  fewer.stage_cap = 3;
  const ValidationResult capped = validate_manifest(
      ValidationInput{.text = text, .tests = std::nullopt}, corpus_catalogue(), fewer);
  EXPECT_EQ(capped.findings.size(), 3U);
}

}  // namespace
}  // namespace tavoro::ext
