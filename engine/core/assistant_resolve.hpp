// How the assistant's name resolvers rank what they find: a key or an exact
// name first, then a name that starts with the search text, then one that
// holds it, then a name a few edits away. Pure: the resolvers read the rows and
// hand their names here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::core {

enum class ResolveWhy : std::uint8_t { ExactKey, ExactName, NamePrefix, NameContains, SimilarName };
inline constexpr std::array<std::string_view, 5> kResolveWhyTexts{
    "Exact key", "Exact name", "Name prefix", "Name contains the search text", "Similar name"};

std::string_view resolve_why_text(ResolveWhy why);

struct ResolveMatch {
  double score = 0;
  ResolveWhy why = ResolveWhy::ExactName;

  bool operator==(const ResolveMatch&) const = default;
};

// Search texts of fewer characters are never compared by edit distance (two
// letters are a few edits away from too much), nor are longer texts or names.
inline constexpr std::size_t kSimilarSearchMinChars = 3;
inline constexpr std::size_t kSimilarSearchMaxChars = 120;
inline constexpr std::size_t kSimilarNameMaxChars = 240;

// Edits between two texts counted in Unicode scalar values: insertions,
// deletions, substitutions and swaps of two neighbours, none of a stretch
// edited twice. Keeps three rows of the table, so memory grows with `b` only.
std::size_t optimal_string_alignment_distance(std::u32string_view a, std::u32string_view b);

// The name stage: both texts with their white space collapsed, compared with
// letter case; none when the name does not match at all.
std::optional<ResolveMatch> match_resolve_name(std::string_view search, std::string_view name);

struct ResolveCandidate {
  std::string id;
  std::string handle;
  std::string label;
  std::string kind;
  double score = 0;
  ResolveWhy why = ResolveWhy::ExactName;
  bool exact = false;
  bool foreign = false;
  std::optional<std::string> origin;

  bool operator==(const ResolveCandidate&) const = default;
};

// "Acme [c-17]" for contacts and for records named by their handle, so that two
// people of one name stay apart; "Acme Ltd (INV-0042)" for the rest.
std::string resolve_candidate_label(std::string_view kind, std::string_view base_label,
                                    std::string_view id, std::string_view handle);

struct RankedCandidates {
  std::vector<ResolveCandidate> candidates;
  bool must_ask = true;
  double margin = 0;

  bool operator==(const RankedCandidates&) const = default;
};

// Below this lead the first candidate is no clearer than the second.
inline constexpr double kResolveMarginEpsilon = 0.000001;

// Best score first, then kind and id in byte order; the same record found by
// several searches listed once. `margin` and `must_ask` are those of the whole
// list; then only the first `limit` candidates are kept.
RankedCandidates rank_resolve_candidates(std::vector<ResolveCandidate> candidates,
                                         std::size_t limit);

}  // namespace tavoro::core
