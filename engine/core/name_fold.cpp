/*
 * Classifies code points found in names and appends their folded form to a word as UTF-8. ASCII is
 * settled by direct comparison; everything else goes through binary searches in tables, which must
 * therefore stay sorted. A character that cannot be part of a word makes the append return false
 * and leaves the word unchanged.
 */
#include "core/name_fold.hpp"

#include <algorithm>
#include <span>

#include "core/name_fold_tables.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

// The search finds the first span starting after the code point, so only the one before it can
// contain it. With spans 10-20 and 30-40, 25 lands on the second, and the first ends at 20, so the
// answer is no.
bool in_spans(std::span<const name_fold::CodePointSpan> spans, char32_t code_point) {
  const auto found =
      std::ranges::upper_bound(spans, code_point, {}, [](const auto& span) { return span.first; });
  return found != spans.begin() && std::prev(found)->last >= code_point;
}

bool ascii_word_character(char32_t code_point) {
  return (code_point >= '0' && code_point <= '9') || (code_point >= 'a' && code_point <= 'z') ||
         (code_point >= 'A' && code_point <= 'Z');
}

}  // namespace

bool is_name_mark(char32_t code_point) {
  return code_point >= 0x300 && in_spans(name_fold::mark_spans(), code_point);
}

bool is_name_word_character(char32_t code_point) {
  if (code_point < 0x80) return ascii_word_character(code_point);
  return in_spans(name_fold::word_character_spans(), code_point);
}

bool is_name_apostrophe(char32_t code_point) {
  switch (code_point) {
    case U'\'':
    case U'`':
    case U'\u00B4':  // acute accent
    case U'\u02B9':  // modifier prime
    case U'\u02BB':  // turned comma
    case U'\u02BC':  // modifier apostrophe
    case U'\u2018':
    case U'\u2019':
    case U'\u2032':  // prime
      return true;
    default:
      return false;
  }
}

bool append_name_folded(std::string& word, char32_t code_point) {
  if (code_point < 0x80) {
    if (!ascii_word_character(code_point)) return false;
    const auto c = static_cast<char>(code_point);
    word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return true;
  }
  const std::span<const name_fold::Folding> table = name_fold::foldings();
  const auto found =
      std::ranges::lower_bound(table, code_point, {}, [](const auto& row) { return row.from; });
  // A character without a folding is kept as it is, provided it belongs in a word.
  if (found == table.end() || found->from != code_point) {
    if (!is_name_word_character(code_point)) return false;
    append_utf8(word, code_point);
    return true;
  }
  const std::span<const char32_t> target(name_fold::folding_pool() + found->offset, found->length);
  // The whole target is tested before anything is appended, so a refusal never leaves half a
  // folding behind.
  if (!std::ranges::all_of(target, is_name_word_character)) return false;
  for (const char32_t folded : target) append_utf8(word, folded);
  return true;
}

}  // namespace tavoro::core
