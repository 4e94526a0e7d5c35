/*
 * Checks the preview's reader and writer against one fixture text and its matching record. Most
 * cases replace one passage of that text, read the result, and compare either the error message or
 * the text written back. Comparing whole texts also shows that an edit to one member leaves the
 * others as they were. The remaining tests cover the name-sorted value tree and the order in which
 * missing fields are reported.
 */
#include "changes/preview_record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/testing/plan_fixture.hpp"
#include "changes/testing/text_edits.hpp"

namespace tavoro::changes {
namespace preview_test {

using testing::fixture_preview;
using testing::kFixturePreviewText;

// Joins the two stages a caller goes through, parsing and then reading the record, so a test sees
// the first fault of either as one error.
ReadResult<AiPreview> read_text(std::string_view text) {
  auto document = read_document(text);
  if (!document) return std::unexpected(document.error());
  return read_ai_preview_json(*document);
}

std::string written(const AiPreview& preview) {
  std::string out;
  write_ai_preview_json(out, preview);
  return out;
}

// Starts from the untouched fixture on each call, so edits do not pile up from case to case. To
// make two edits, pass the result through testing::edited again.
std::string edited_preview(std::string_view from, std::string_view to) {
  return testing::edited(std::string(kFixturePreviewText), from, to);
}

TEST(PreviewRecord, TextReadsToTheRecordAndWritesBackByteForByte) {
  const auto preview = read_text(kFixturePreviewText);
  ASSERT_TRUE(preview.has_value()) << describe(preview.error());
  EXPECT_EQ(*preview, fixture_preview());
  EXPECT_EQ(written(*preview), kFixturePreviewText);
}

// The interface's tree holds the same members sorted by name, `before` left
// out where the compact text leaves it out.
TEST(PreviewRecord, ValueTreeHoldsTheCompactMembersSortedByName) {
  const std::string tree = tree_text(ai_preview_to_value(fixture_preview()));
  // The expected tree comes from parsing the fixture text and not from a second literal, so the
  // record's tree must match what the compact text itself says, left out members included.
  EXPECT_EQ(tree, tree_text(read_value_tree(kFixturePreviewText).value()));
  EXPECT_TRUE(tree.starts_with(R"({"amount":250000,"approvalRequired":true,"class":"MoneyOut",)"))
      << tree;
  EXPECT_EQ(tree_text(taint_sources_to_value(fixture_preview().taint_sources)),
            R"(["statement","foreign_author"])");
}

// One replacement in the fixture text with its outcome. An empty `error` means the edited text
// must read, and `rewritten` is needed only where the writer's form differs from what was read.
struct EditCase {
  std::string_view from;
  std::string to;
  std::string error;                // empty: the edited text reads
  std::string_view rewritten = {};  // what the read text writes in place of `to`, if not `to`
};

TEST(PreviewRecord, EdgeValuesReadOrFailWithTheirFault) {
  constexpr std::string_view kUnsafe = "Amount must be a safe integer of minor units";
  // The amounts sit on both sides of the limit 9007199254740991, which is 2^53 - 1, for either
  // sign. The step count 18446744073709551616 is 2^64, one more than 64 unsigned bits hold, so it
  // arrives as a floating point number and fails by type. Putting a second `stepCount` in place of
  // the title shows that a duplicate is reported ahead of a missing field.
  const EditCase cases[] = {
      {R"("amount":250000)", R"("amount":9007199254740991)", ""},
      {R"("amount":250000)", R"("amount":-9007199254740991)", ""},
      {R"("amount":250000)", R"("amount":9007199254740992)", std::string(kUnsafe)},
      {R"("amount":250000)", R"("amount":-9007199254740992)", std::string(kUnsafe)},
      {R"("delta":-250000)", R"("delta":-9007199254740992)", std::string(kUnsafe)},
      {R"("value_minor":123456)", R"("value_minor":9007199254740992)", std::string(kUnsafe)},
      {R"("amount":250000)", R"("amount":2500.5)",
       "invalid type: floating point `2500.5`, expected an integer"},
      {R"("class":"MoneyOut")", R"("class":{"MoneyOut":null})", "", R"("class":"MoneyOut")"},
      {R"("class":"MoneyOut")", R"("class":"moneyout")",
       "unknown variant `moneyout`, expected one of `Look`, `Draft`, `Post`, `Setup`, "
       "`MoneyOut`, `Send`, `Critical`, `Irreversible`"},
      {R"("taintSources":["statement",)", R"("taintSources":["email",)",
       "unknown variant `email`, expected one of `statement`, `attachment`, `import`, "
       "`foreign_author`"},
      {R"("before":"open",)", R"("before":null,)", "", ""},
      {R"({"label":"Stock","after":"4"})", R"(["Stock",null,"4"])", "",
       R"({"label":"Stock","after":"4"})"},
      {R"("before":"open")", R"("before":"")", ""},
      {R"("before":"open",)", "", ""},
      {R"({"label":"Stock","after":"4"})", R"(["Stock","4"])",
       "invalid length 2, expected struct ChangeSetPreviewLinesItem with 3 elements"},
      {R"("tainted":true,)", R"("tainted":true,"unheard":{"of":[1]},)", "", R"("tainted":true,)"},
      {R"("tainted":true,)", R"("tainted":true,"tainted":false,)", "duplicate field `tainted`"},
      {R"(,"stepCount":7)", "", "missing field `stepCount`"},
      {R"("title":"Pay rent",)", R"("stepCount":7,)", "duplicate field `stepCount`"},
      {R"("stepCount":7)", R"("stepCount":-1)",
       "invalid value: integer `-1`, expected a whole number not below zero"},
      {R"("stepCount":7)", R"("stepCount":3.0)",
       "invalid type: floating point `3.0`, expected a whole number not below zero"},
      {R"("stepCount":7)", R"("stepCount":18446744073709551616)",
       "invalid type: floating point `1.8446744073709552e19`, expected a whole number not below "
       "zero"},
      {R"("total":{"value_minor":123456,"display":"KES 1,234.56"})", R"("total":null)",
       "invalid type: null, expected struct ReadMoney"},
      {R"("total":{"value_minor":123456,"display":"KES 1,234.56"})", R"("total":[1])",
       "invalid length 1, expected struct ReadMoney with 2 elements"},
      {R"({"path":"operations[0].amount","source":"statement line 4","trusted":false})",
       R"(["p","s",false,1])", "trailing characters"},
      {R"("hasWarnings":false)", R"("hasWarnings":0)",
       "invalid type: integer `0`, expected a boolean"},
  };
  for (const auto& [from, to, error, rewritten] : cases) {
    const std::string text = edited_preview(from, to);
    const auto preview = read_text(text);
    // A refused text yields no record to write back, so the case ends after its message is
    // compared.
    if (!error.empty()) {
      ASSERT_FALSE(preview.has_value()) << text;
      EXPECT_EQ(describe(preview.error()), error) << to;
      continue;
    }
    ASSERT_TRUE(preview.has_value()) << describe(preview.error()) << "\n" << to;
    // The null pointer tells an unset `rewritten` from one set to "". For `"before":null,` it is
    // set to "", so the member must vanish when written. For `"before":""` it is unset, so the
    // empty string must come back as it was: an empty value is not the same as none.
    const std::string_view back = rewritten.data() == nullptr ? std::string_view(to) : rewritten;
    EXPECT_EQ(written(*preview), edited_preview(from, back)) << to;
  }
}

// The input's own order plays no part. With only `summary` present, the first declared field is
// named; with `title` and `stepCount` both removed, `title` is named, as it is declared earlier.
// An empty array has no names to go by, so its length is reported instead.
TEST(PreviewRecord, MissingFieldsAreNamedInDeclarationOrder) {
  const auto preview = read_text(R"({"summary":"s"})");
  ASSERT_FALSE(preview.has_value());
  EXPECT_EQ(describe(preview.error()), "missing field `filePreviews`");
  const auto lacking = read_text(
      testing::edited(edited_preview(R"("title":"Pay rent",)", ""), R"(,"stepCount":7)", ""));
  ASSERT_FALSE(lacking.has_value());
  EXPECT_EQ(describe(lacking.error()), "missing field `title`");
  EXPECT_EQ(describe(read_text("[]").error()),
            "invalid length 0, expected struct AiPreview with 20 elements");
}

}  // namespace preview_test
}  // namespace tavoro::changes
