/*
 * Finds the candidate that is the fewest single-character edits away from a name and offers it in
 * a finding's hint. `suggest_closest` goes through `closest_match`, which measures each candidate
 * with `edit_distance` and keeps the nearest one within a limit that grows with the name. When
 * none is near enough, the hint stays as it was.
 */
#include <algorithm>
#include <vector>

#include "core/unicode_text.hpp"
#include "ext/finding.hpp"

namespace tavoro::ext {
namespace {

// Decoding first makes an edit count characters and not bytes: é against e is one substitution,
// though é takes two bytes.
std::vector<char32_t> scalar_values_of(std::string_view text) {
  std::vector<char32_t> values;
  values.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const core::DecodedChar decoded = core::decode_utf8(text, at);
    values.push_back(decoded.code_point);
    at += decoded.length_bytes;
  }
  return values;
}

// 2 for names of up to 8 bytes, then a third of the length.
std::size_t match_threshold(std::string_view name) {
  constexpr std::size_t kShortestCounted = 3;
  constexpr std::size_t kLeastThreshold = 2;
  // 8 bytes give 2, 9 give 3 and 12 give 4. The length is in bytes while distances count
  // characters, so a non-ASCII name gets somewhat more room.
  return std::max(std::max(name.size(), kShortestCounted) / 3, kLeastThreshold);
}

// The result is a view into the candidate's own storage, so the candidates must outlive it.
template <class Text>
std::optional<std::string_view> nearest_within_threshold(std::string_view name,
                                                         std::span<const Text> candidates) {
  const std::size_t threshold = match_threshold(name);
  std::optional<std::string_view> taken;
  std::size_t taken_distance = 0;
  for (const Text& candidate : candidates) {
    const std::size_t distance = edit_distance(name, candidate);
    // The strict comparison lets the first of equally near candidates win, so their order decides
    // ties.
    if (distance <= threshold && (!taken || distance < taken_distance)) {
      taken = candidate;
      taken_distance = distance;
    }
  }
  return taken;
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::vector<char32_t> first = scalar_values_of(a);
  const std::vector<char32_t> second = scalar_values_of(b);
  // One row over the second text: row[j] is the distance from the first i
  // characters of the first text to the first j of the second.
  std::vector<std::size_t> row(second.size() + 1);
  // Row zero: reaching the first j characters from an empty text takes j insertions.
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= first.size(); ++i) {
    // Keeps the previous row's value at j - 1, which the inner loop has overwritten by the time
    // the substitution needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= second.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (first[i - 1] == second[j - 1] ? 0 : 1);
      // The three ways are dropping a character of the first text, inserting one of the second,
      // and keeping or replacing. For "ab" against "b" the row goes from 0 1 to 1 1 to 2 1, so the
      // distance is 1.
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row.back();
}

std::optional<std::string_view> closest_match(std::string_view name,
                                              std::span<const std::string_view> candidates) {
  return nearest_within_threshold(name, candidates);
}

std::optional<std::string_view> closest_match(std::string_view name,
                                              std::span<const std::string> candidates) {
  return nearest_within_threshold(name, candidates);
}

namespace {

void suggest_candidate(Finding& finding, std::optional<std::string_view> candidate) {
  if (!candidate) return;
  finding.hint = "Did you mean `";
  finding.hint += *candidate;
  finding.hint += "`?";
}

}  // namespace

void suggest_closest(Finding& finding, std::string_view name,
                     std::span<const std::string_view> candidates) {
  suggest_candidate(finding, closest_match(name, candidates));
}

void suggest_closest(Finding& finding, std::string_view name,
                     std::span<const std::string> candidates) {
  suggest_candidate(finding, closest_match(name, candidates));
}

}  // namespace tavoro::ext
