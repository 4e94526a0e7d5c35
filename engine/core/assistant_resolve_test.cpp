/*
 * Pins the scores, order and labels of name resolution with small tables of cases. The name and
 * distance tests call the matcher directly, while the ranking tests build candidates by hand with
 * chosen scores, so a change to the score constants shows in the former only. Expected scores are
 * written out as numbers, so retuning a constant means working them out again.
 */
#include "core/assistant_resolve.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(AssistantResolve, NameStageRanksExactPrefixContainedAndSimilarNames) {
  struct Case {
    std::string_view search;
    std::string_view name;
    std::optional<ResolveMatch> match;
  };
  // The similar scores follow from edits over the longer length: "acme ltd" needs 2 edits in 8, so
  // 0.75 times the ceiling of 0.75 gives 0.5625.
  const Case cases[] = {
      {"  Acme \t Ltd ", "Acme Ltd", ResolveMatch{1.0, ResolveWhy::ExactName}},
      {"Acme Ltd", "Acme  Ltd\n", ResolveMatch{1.0, ResolveWhy::ExactName}},
      // Letter case is a difference of two edits, not an exact name.
      {"acme ltd", "Acme Ltd", ResolveMatch{0.5625, ResolveWhy::SimilarName}},
      {"Acm Ltd", "Acme Ltd", ResolveMatch{0.65625, ResolveWhy::SimilarName}},
      // A swap of neighbours is one edit.
      {"Amce Ltd", "Acme Ltd", ResolveMatch{0.65625, ResolveWhy::SimilarName}},
      {"ab", "abc", ResolveMatch{0.9, ResolveWhy::NamePrefix}},
      {"Ltd", "Acme Ltd", ResolveMatch{0.8, ResolveWhy::NameContains}},
      {"ab", "xyz", std::nullopt},             // too short for the edit distance
      {"Zeta Ltd", "Acme Ltd", std::nullopt},  // beyond a quarter of the length
      {"Acme", "", std::nullopt},
      {" \t", "Acme", std::nullopt},
      // Accented letters are one character each, not their bytes.
      {"Kéllen", "Kellen", ResolveMatch{(1.0 - 1.0 / 6.0) * 0.75, ResolveWhy::SimilarName}},
      {"Kélen", "Kéllen", ResolveMatch{(1.0 - 1.0 / 6.0) * 0.75, ResolveWhy::SimilarName}},
  };
  for (const Case& c : cases) {
    const std::optional<ResolveMatch> match = match_resolve_name(c.search, c.name);
    // A fatal assertion, because the lines below read the expected match whenever the actual one
    // is present.
    ASSERT_EQ(match.has_value(), c.match.has_value()) << c.search << " / " << c.name;
    if (!match) continue;
    EXPECT_EQ(match->why, c.match->why) << c.search << " / " << c.name;
    EXPECT_DOUBLE_EQ(match->score, c.match->score) << c.search << " / " << c.name;
  }
}

TEST(AssistantResolve, EditDistanceIsBoundedByTheLengths) {
  // With an empty first text the loop over rows never runs, and the answer is the end of the
  // starting row.
  EXPECT_EQ(optimal_string_alignment_distance(U"", U"abc"), 3U);
  // Swapping to "ac" and then inserting "b" between the two would take 2 edits, but it edits the
  // swapped stretch again, so the result is 3.
  EXPECT_EQ(optimal_string_alignment_distance(U"ca", U"abc"), 3U);  // no stretch edited twice
  EXPECT_EQ(optimal_string_alignment_distance(U"abcd", U"acbd"), 1U);
  // One substitution apart, so only the edit distance could match them.
  const std::string long_search(kSimilarSearchMaxChars + 1, 'a');
  // The leading "b" rules out the exact, prefix and contained stages, which have no length limit
  // of their own.
  EXPECT_FALSE(match_resolve_name(long_search, "b" + long_search.substr(1)));
  const std::string longest_search(kSimilarSearchMaxChars, 'a');
  // At exactly 120 characters the search is still compared: 1 edit is well within the allowance of
  // 30.
  EXPECT_TRUE(match_resolve_name(longest_search, "b" + longest_search.substr(1)));
  const std::string long_name(kSimilarNameMaxChars + 1, 'a');
  EXPECT_FALSE(match_resolve_name("aab", long_name));
}

ResolveCandidate candidate(std::string id, std::string kind, double score, bool exact = false) {
  ResolveCandidate c;
  c.id = std::move(id);
  // The handle repeats the id and the label stays empty, since ranking reads neither of them.
  c.handle = c.id;
  c.kind = std::move(kind);
  c.score = score;
  c.exact = exact;
  return c;
}

std::vector<std::string> ids_of(const RankedCandidates& ranked) {
  std::vector<std::string> ids;
  // The kind is part of the text because two records of different kinds may share an id.
  for (const ResolveCandidate& c : ranked.candidates) ids.push_back(c.kind + ":" + c.id);
  return ids;
}

TEST(AssistantResolve, RankingOrdersTiesByKindThenIdAndListsARecordOnce) {
  const RankedCandidates ranked = rank_resolve_candidates(
      {candidate("c-2", "contact", 0.8), candidate("b-1", "bill", 0.8),
       candidate("c-1", "contact", 1.0, true), candidate("c-1", "contact", 1.0, true),
       candidate("c-0", "contact", 0.8)},
      10);
  // The repeated c-1 is dropped first, then the three at 0.8 fall in order of kind, with "bill"
  // before "contact", and of id within the kind.
  EXPECT_EQ(ids_of(ranked),
            (std::vector<std::string>{"contact:c-1", "bill:b-1", "contact:c-0", "contact:c-2"}));
  // Measured against b-1 at 0.8; had the second c-1 stayed in the list, the margin would be 0 and
  // must_ask true.
  EXPECT_DOUBLE_EQ(ranked.margin, 0.2);
  EXPECT_FALSE(ranked.must_ask);
}

TEST(AssistantResolve, MustAskUnlessOneExactCandidateLeadsClearly) {
  struct Case {
    std::vector<ResolveCandidate> candidates;
    std::size_t limit;
    bool must_ask;
    double margin;
    std::size_t kept;
  };
  // The rows cover an empty list, a lone exact lead, a lone inexact lead, two exact candidates
  // that tie, and a list longer than its limit.
  const Case cases[] = {
      {{}, 6, true, 0.0, 0},
      {{candidate("c-1", "contact", 1.0, true)}, 6, false, 1.0, 1},
      {{candidate("c-1", "contact", 0.9)}, 6, true, 0.9, 1},  // the lead is no exact match
      {{candidate("c-1", "contact", 1.0, true), candidate("c-2", "contact", 1.0, true)},
       6,
       true,
       0.0,
       2},
      // The margin is that of the whole list, before the cut to the limit.
      {{candidate("a", "item", 1.0, true), candidate("b", "item", 0.9), candidate("c", "item", 0.8),
        candidate("d", "item", 0.8), candidate("e", "item", 0.5)},
       2,
       false,
       0.1,
       2},
  };
  for (const Case& c : cases) {
    const RankedCandidates ranked = rank_resolve_candidates(c.candidates, c.limit);
    EXPECT_EQ(ranked.must_ask, c.must_ask) << c.candidates.size();
    // The tolerance absorbs binary rounding, as 1.0 minus 0.9 is not exactly 0.1.
    EXPECT_NEAR(ranked.margin, c.margin, 1e-12) << c.candidates.size();
    EXPECT_EQ(ranked.candidates.size(), c.kept) << c.candidates.size();
  }
}

TEST(AssistantResolve, LabelsKeepPeopleOfOneNameApart) {
  EXPECT_EQ(resolve_candidate_label("contact", "Acme", "c-17", "Acme"), "Acme [c-17]");
  EXPECT_EQ(resolve_candidate_label("invoice", "Acme Ltd", "i-1", "INV-0042"),
            "Acme Ltd (INV-0042)");
  // A record whose base label equals its handle takes the id form although it is no contact; the
  // other form would only repeat the same text.
  EXPECT_EQ(resolve_candidate_label("payment_run", "pr-1", "pr-1", "pr-1"), "pr-1 [pr-1]");
}

}  // namespace
}  // namespace tavoro::core
