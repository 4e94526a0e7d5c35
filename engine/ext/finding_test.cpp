/*
 * Pins down what a finding is and how a list of them behaves. The tests start from the catalogue,
 * then build findings with new_finding and pass them through order_findings, first_error and the
 * conversion to the interface's JSON. The last test covers the spelling helpers that
 * suggest_closest relies on. Wording, ids and limits are compared as literals, so a changed
 * catalogue text or hash input shows up here even when the code still agrees with itself.
 */
#include "ext/finding.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavoro::ext {
namespace {

// The table is indexed by FindingCode, so a row out of place would give a check another problem's
// wording. Row position, stored number and enumerator have to agree.
TEST(Findings, CatalogueNumbersStagesAndWarnings) {
  const auto catalogue = finding_catalogue();
  ASSERT_EQ(catalogue.size(), kFindingCatalogueSize);
  std::set<std::string_view> codes;
  std::vector<int> warnings;
  std::uint8_t previous_stage = 0;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const FindingEntry& entry = catalogue[i];
    EXPECT_EQ(entry.number, i);
    EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
    // Phase follows from stage: stage 8 gives 3, stage 9 gives 2, and the other stages give 0.
    EXPECT_EQ(entry.phase, entry.stage == 8 ? 3 : entry.stage == 9 ? 2 : 0) << entry.code;
    // Stages may not fall over rows 0 to 90. The last two rows are exempt because they sit at the
    // end of the table whatever their stage; row 92 is stage 4.
    if (i < 91) {
      EXPECT_GE(entry.stage, previous_stage) << entry.code;
      previous_stage = entry.stage;
    }
    if (entry.warning) warnings.push_back(static_cast<int>(i));
  }
  // Warnings do not refuse a package, so a row gaining or losing the flag changes which packages
  // pass. Here 54 is LinkAsText and 83 is ParamDefaultUnsourced.
  EXPECT_EQ(warnings, (std::vector<int>{54, 55, 73, 77, 83}));
  EXPECT_EQ(finding_entry(FindingCode::ReportMeasureType).stage, 4);
  EXPECT_EQ(finding_entry(FindingCode::VersionBumpKind).code, "VERSION_BUMP_KIND");
}

TEST(Findings, AFindingFillsItsEntryAndIsIdentifiedByCodePointerAndDetail) {
  const Finding unknown = new_finding(FindingCode::UnknownKey, "/foo", "foo");
  EXPECT_EQ(unknown.code(), "UNKNOWN_KEY");
  EXPECT_EQ(unknown.message, "Unknown key `foo`.");
  EXPECT_EQ(unknown.hint,
            "Remove the key or fix its spelling; manifests accept only manifest 1 keys.");
  EXPECT_EQ(unknown.rule, "E-34");
  // The zero bytes keep the parts apart: without them, pointer `/a` with detail `bc` would hash
  // like `/ab` with `c`.
  EXPECT_EQ(unknown.id, "9a062c3ab523a7b4");  // SHA-256 of "UNKNOWN_KEY\0/foo\0foo"
  EXPECT_EQ(unknown.help, "/developers/errors#UNKNOWN_KEY");
  EXPECT_FALSE(unknown.fix);
  EXPECT_FALSE(unknown.warning);
  EXPECT_EQ(new_finding(FindingCode::UnknownKey, "/foo", "foo").id, unknown.id);

  Finding suggested = new_finding(FindingCode::UnknownKey, "/foo", "foo");
  const std::string_view keys[] = {"for", "id"};
  // `for` is one edit from `foo`, while `id` is three away and beyond the limit of two. Only the
  // hint changes; it is not hashed, so the id stays.
  suggest_closest(suggested, "foo", keys);
  EXPECT_EQ(suggested.hint, "Did you mean `for`?");
  EXPECT_EQ(suggested.id, unknown.id);
  EXPECT_NE(new_finding(FindingCode::UnknownKey, "/bar", "foo").id, unknown.id);
  EXPECT_NE(new_finding(FindingCode::UnknownKey, "/foo", "fob").id, unknown.id);

  // This message has no placeholder, so details 12 and 13 read the same to the author and differ
  // only in their ids.
  EXPECT_EQ(new_finding(FindingCode::MoneyAsNumber, "/x", "12").message,
            "Money is written as a JSON number.");
  EXPECT_NE(new_finding(FindingCode::MoneyAsNumber, "/x", "12").id,
            new_finding(FindingCode::MoneyAsNumber, "/x", "13").id);
  EXPECT_EQ(new_finding(FindingCode::ExprType, "/when", "`eq` compares money with text").message,
            "Expression types do not fit: `eq` compares money with text.");
  EXPECT_TRUE(new_finding(FindingCode::LinkAsText, "", "").warning);
}

TEST(Findings, ListingOrdersByStagePointerNumberAndMessageOnceEach) {
  // Eight findings go in and seven come out, since `x` at `/b` appears twice. `/z` is the greatest
  // pointer yet comes first, because stage is compared before pointer.
  std::vector<Finding> findings = {
      new_finding(FindingCode::UnknownKey, "/a", "a"),
      new_finding(FindingCode::RefUnresolved, "/b", "y"),
      new_finding(FindingCode::RefUnresolved, "/b", "x"),
      new_finding(FindingCode::ParseJsonc, "/z", "bad"),
      new_finding(FindingCode::RefUnresolved, "/b", "x"),
      new_finding(FindingCode::SlotKindUnknown, "/b", "k"),
      new_finding(FindingCode::KeyMissing, "/a", "a"),
      new_finding(FindingCode::UnknownKey, "", "q"),
  };
  order_findings(findings);
  std::vector<std::string> listed;
  for (const Finding& f : findings)
    listed.push_back(std::string(f.code()) + " " + f.pointer + " " + f.message);
  // The double space in the second line is the empty pointer, which sorts before `/a`. At `/a` the
  // codes tie on stage and pointer, so number 1 precedes number 2.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "PARSE_JSONC /z The manifest is not strict JSON: bad.",
                        "UNKNOWN_KEY  Unknown key `q`.",
                        "UNKNOWN_KEY /a Unknown key `a`.",
                        "KEY_MISSING /a Required key `a` is missing.",
                        "REF_UNRESOLVED /b `x` does not resolve.",
                        "REF_UNRESOLVED /b `y` does not resolve.",
                        "SLOT_KIND_UNKNOWN /b Slot kind `k` is unknown.",
                    }));
}

TEST(Findings, EachStageListsAtMostFifty) {
  std::vector<Finding> findings;
  for (int i = 0; i < 60; ++i) {
    // Starting at 100 keeps the suffixes three digits long, so byte order equals counting order;
    // `/k10` would otherwise sort before `/k2`.
    findings.push_back(new_finding(FindingCode::UnknownKey, "/k" + std::to_string(100 + i), "k"));
    findings.push_back(
        new_finding(FindingCode::RefUnresolved, "/r" + std::to_string(100 + i), "r"));
  }
  findings.push_back(new_finding(FindingCode::VersionNotBumped, "/version", "1.0.0"));
  order_findings(findings);
  // Sixty findings in each of two stages are cut to 50, and the single upgrade finding makes 101.
  // The cut follows the sort, so `/k150` to `/k159` are the ones dropped.
  ASSERT_EQ(findings.size(), 101u);
  EXPECT_EQ(findings[49].pointer, "/k149");
  EXPECT_EQ(findings[50].pointer, "/r100");
  EXPECT_EQ(findings[100].code(), "VERSION_NOT_BUMPED");
}

TEST(Findings, OnlyAFindingThatIsNotAWarningRefuses) {
  std::vector<Finding> findings = {new_finding(FindingCode::LinkAsText, "/records/0", "ref")};
  EXPECT_EQ(first_error(findings), nullptr);
  findings.push_back(new_finding(FindingCode::TypeMismatch, "/name", "expected text"));
  findings.push_back(new_finding(FindingCode::UrlForbidden, "/summary", "https://x"));
  // The list is not sorted here: first_error passes over the warning and takes the first error as
  // the list stands.
  ASSERT_NE(first_error(findings), nullptr);
  EXPECT_EQ(first_error(findings)->code(), "TYPE_MISMATCH");
  EXPECT_EQ(first_error(findings)->message, "Wrong type: expected text.");

  const core::Json reply = ext_finding_to_value(to_ext_finding(findings[0]));
  // Comparing the dumped text also checks key order, which is not alphabetical: `message` precedes
  // `hint`.
  EXPECT_EQ(reply.dump(), R"({"code":"LINK_AS_TEXT","error":false,"pointer":"/records/0",)"
                          R"("message":"Field `ref` looks like a link stored as text.",)"
                          R"("hint":"Use a `link` field to the published target."})");
  EXPECT_TRUE(to_ext_finding(findings[1]).error);
}

TEST(Findings, EditDistanceCountsCharactersAndClosestMatchKeepsTheEarlierOnATie) {
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(edit_distance("", "abc"), 3u);
  EXPECT_EQ(edit_distance("abc", ""), 3u);
  // The accented letter is two bytes but one character, so this is one substitution; counting
  // bytes would give 2.
  EXPECT_EQ(edit_distance("\xc3\xa9", "e"), 1u);
  EXPECT_EQ(edit_distance("same", "same"), 0u);

  const std::string_view note_name[] = {"note", "name"};
  // `name` needs one insertion and `note` two edits, so the nearer candidate wins although it is
  // listed second.
  EXPECT_EQ(closest_match("nme", note_name), "name");
  const std::string_view abcd[] = {"abcd"};
  EXPECT_EQ(closest_match("x", abcd), std::nullopt);
  const std::string_view tie[] = {"cat", "cut"};
  EXPECT_EQ(closest_match("cot", tie), "cat");
  // Nine bytes may stray by three, eight by two.
  const std::string_view long_names[] = {"abcdefxyz"};
  // Both this pair and the eight-byte pair below differ by three substitutions. Nine bytes allow 9
  // / 3 = 3, so only this one matches.
  EXPECT_EQ(closest_match("abcdefghi", long_names), "abcdefxyz");
  const std::string_view eight[] = {"abcdexyz"};
  EXPECT_EQ(closest_match("abcdefgh", eight), std::nullopt);
  const std::vector<std::string> owned = {"status", "state"};
  EXPECT_EQ(closest_match("stat", owned), "state");
}

}  // namespace
}  // namespace tavoro::ext
