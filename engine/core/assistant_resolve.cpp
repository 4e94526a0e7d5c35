/*
 * Scores how well a search text fits a name, then turns scored candidates into a ranked list with
 * a verdict on whether to ask. The name stage tries exact, prefix and contained matches on
 * collapsed text and falls back to edit distance over code points. The score constants keep those
 * stages in that order, since ranking sees the numbers and not the stage. Ranking sorts, drops
 * repeats, measures the lead and cuts to the limit, and each of those steps relies on the one
 * before.
 */
#include "core/assistant_resolve.hpp"

#include <algorithm>
#include <utility>

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

constexpr double kPrefixScore = 0.9;
constexpr double kContainsScore = 0.8;
constexpr double kSimilarCeiling = 0.75;
constexpr std::size_t kSimilarAllowanceDivisor = 4;

std::u32string resolve_code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar decoded = decode_utf8(text, at);
    out.push_back(decoded.code_point);
    // Advancing by the decoded length keeps `at` on a character boundary; a length of zero would
    // never end the loop.
    at += decoded.length_bytes;
  }
  return out;
}

std::optional<ResolveMatch> similar_name(std::string_view search, std::string_view name) {
  const std::u32string q = resolve_code_points(search);
  const std::u32string n = resolve_code_points(name);
  if (q.size() < kSimilarSearchMinChars || q.size() > kSimilarSearchMaxChars ||
      n.size() > kSimilarNameMaxChars) {
    return std::nullopt;
  }
  const std::size_t longest = std::max(q.size(), n.size());
  // One edit per four characters of the longer text, but at least one: 8 characters allow 2 edits,
  // and 3 characters still allow 1.
  const std::size_t allowance = std::max<std::size_t>(longest / kSimilarAllowanceDivisor, 1);
  // Every character one text has over the other costs an edit, so a name far
  // longer or shorter than the search needs no table to be turned away.
  const std::size_t shortest = std::min(q.size(), n.size());
  if (longest - shortest > allowance) return std::nullopt;
  const std::size_t distance = optimal_string_alignment_distance(q, n);
  if (distance > allowance) return std::nullopt;
  // One edit in 8 characters gives 0.875, scaled by 0.75 to 0.65625, which stays below the 0.8 of
  // a contained name.
  const double closeness = 1.0 - static_cast<double>(distance) / static_cast<double>(longest);
  return ResolveMatch{closeness * kSimilarCeiling, ResolveWhy::SimilarName};
}

}  // namespace

std::string_view resolve_why_text(ResolveWhy why) {
  // The enum value is the index, so kResolveWhyTexts must list its texts in the order of
  // ResolveWhy.
  return kResolveWhyTexts[static_cast<std::size_t>(why)];
}

std::size_t optimal_string_alignment_distance(std::u32string_view a, std::u32string_view b) {
  std::vector<std::size_t> before(b.size() + 1);  // row i-2
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // A swap reaches two rows and two columns back; the guards keep `before` from being read
      // until it holds a real row.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
    }
    // The two swaps rotate the rows: the finished row becomes `previous`, and the oldest one is
    // overwritten next.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::optional<ResolveMatch> match_resolve_name(std::string_view search, std::string_view name) {
  const std::string q = collapse_white_space(search);
  const std::string n = collapse_white_space(name);
  // An empty search would otherwise count as a prefix of every name.
  if (q.empty() || n.empty()) return std::nullopt;
  if (n == q) return ResolveMatch{1.0, ResolveWhy::ExactName};
  if (n.starts_with(q)) return ResolveMatch{kPrefixScore, ResolveWhy::NamePrefix};
  if (n.find(q) != std::string::npos) return ResolveMatch{kContainsScore, ResolveWhy::NameContains};
  return similar_name(q, n);
}

std::string resolve_candidate_label(std::string_view kind, std::string_view base_label,
                                    std::string_view id, std::string_view handle) {
  std::string label(base_label);
  if (kind == "contact" || base_label == handle) {
    label.append(" [").append(id).append("]");
  } else {
    label.append(" (").append(handle).append(")");
  }
  return label;
}

RankedCandidates rank_resolve_candidates(std::vector<ResolveCandidate> candidates,
                                         std::size_t limit) {
  std::ranges::stable_sort(candidates, [](const ResolveCandidate& a, const ResolveCandidate& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.id < b.id;
  });
  const auto repeats = std::ranges::unique(
      candidates, [](const ResolveCandidate& kept, const ResolveCandidate& next) {
        return kept.id == next.id && kept.kind == next.kind;
      });
  candidates.erase(repeats.begin(), repeats.end());

  RankedCandidates ranked;
  if (!candidates.empty()) {
    // A lone candidate is measured against zero, so its margin is its own score.
    const double second = candidates.size() > 1 ? candidates[1].score : 0.0;
    ranked.margin = candidates.front().score - second;
    // An empty list never gets here and keeps the default of must_ask, which is true.
    ranked.must_ask = ranked.margin < kResolveMarginEpsilon || !candidates.front().exact;
  }
  if (candidates.size() > limit) candidates.resize(limit);
  ranked.candidates = std::move(candidates);
  return ranked;
}

}  // namespace tavoro::core
