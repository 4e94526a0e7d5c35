/*
 * Decodes a text to code points, lower-cases it and encodes it again as UTF-8; the result is then
 * cut into words or searched as bytes. The lower-casing works on the whole decoded text because a
 * capital sigma depends on the letters on both sides of it. `copy_words` and `copy_term_matches`
 * share these steps, so both see the same words. Character properties come from sorted tables, and
 * no state is kept between calls.
 */
#include "ext/copy/copy_terms.hpp"

#include <algorithm>
#include <span>

#include "core/unicode_text.hpp"
#include "ext/copy/copy_unicode_tables.hpp"

namespace tavoro::ext {
namespace {

using copy_unicode::CodePointRange;

constexpr char32_t kCapitalSigma = U'\u03A3';
constexpr char32_t kFinalSigma = U'\u03C2';

// `upper_bound` finds the first range that starts past the code point, so only the range before it
// can hold the code point. With ranges 10-20 and 30-40, 25 lands on 30-40, steps back to 10-20 and
// fails because 25 > 20. The test against `begin` must come first, as it keeps `std::prev` inside
// the table and covers an empty one.
bool copy_in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
  const auto after = std::upper_bound(
      ranges.begin(), ranges.end(), code_point,
      [](char32_t wanted, const CodePointRange& range) { return wanted < range.first; });
  return after != ranges.begin() && code_point <= std::prev(after)->last;
}

bool is_copy_ascii_alphanumeric(char32_t code_point) {
  return (code_point >= U'0' && code_point <= U'9') || (code_point >= U'a' && code_point <= U'z') ||
         (code_point >= U'A' && code_point <= U'Z');
}

// Letters and digits: the characters a one-word term may consist of.
bool is_copy_letter_or_digit(char32_t code_point) {
  if (code_point < 0x80) {
    return is_copy_ascii_alphanumeric(code_point);
  }
  return copy_in_ranges(copy_unicode::word_character_ranges(), code_point);
}

// The hyphen joins words but does not count as a letter or digit, so "tbd-later" is one word in a
// text, while "gpt-" as a term is not a one-word term and is sought as bytes.
bool is_copy_word_character(char32_t code_point) {
  return code_point == U'-' || is_copy_letter_or_digit(code_point);
}

std::u32string copy_decode(std::string_view text) {
  std::u32string code_points;
  code_points.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const core::DecodedChar decoded = core::decode_utf8(text, offset);
    code_points.push_back(decoded.code_point);
    offset += decoded.length_bytes;
  }
  return code_points;
}

bool is_copy_cased(char32_t code_point) {
  return copy_in_ranges(copy_unicode::cased_ranges(), code_point);
}

bool is_copy_case_ignorable(char32_t code_point) {
  return copy_in_ranges(copy_unicode::case_ignorable_ranges(), code_point);
}

// Unicode's Final_Sigma: a cased letter before (case-ignorables skipped) and
// none after (likewise).
bool copy_sigma_is_final(const std::u32string& code_points, std::size_t at) {
  // In ΟΣ'Σ the first sigma has Ο before it and, past the ignorable apostrophe, Σ after it, so it
  // is not final; the second has Σ before it and nothing after, so it is.
  std::size_t before = at;
  // `before` stays one past the character looked at, so the unsigned index cannot drop below zero.
  while (before > 0 && is_copy_case_ignorable(code_points[before - 1])) {
    --before;
  }
  if (before == 0 || !is_copy_cased(code_points[before - 1])) {
    return false;
  }
  std::size_t after = at + 1;
  while (after < code_points.size() && is_copy_case_ignorable(code_points[after])) {
    ++after;
  }
  return after == code_points.size() || !is_copy_cased(code_points[after]);
}

void append_copy_lower(std::string& out, char32_t code_point) {
  const std::span<const copy_unicode::LowerMapping> mappings = copy_unicode::lower_mappings();
  const auto found = std::lower_bound(mappings.begin(), mappings.end(), code_point,
                                      [](const copy_unicode::LowerMapping& mapping,
                                         char32_t wanted) { return mapping.from < wanted; });
  if (found == mappings.end() || found->from != code_point) {
    core::append_utf8(out, code_point);
    return;
  }
  // One code point may become several: U+0130 gives i and a combining dot above.
  for (std::uint8_t index = 0; index < found->length; ++index) {
    core::append_utf8(out, found->to[index]);
  }
}

// Unicode's full default lower case, without locale tailoring.
std::string copy_lower(const std::u32string& code_points) {
  std::string lower;
  // A starting size only, since characters outside ASCII take more than one byte each.
  lower.reserve(code_points.size());
  for (std::size_t at = 0; at < code_points.size(); ++at) {
    const char32_t code_point = code_points[at];
    if (code_point >= U'A' && code_point <= U'Z') {
      lower.push_back(static_cast<char>(code_point - U'A' + U'a'));
    } else if (code_point < 0x80) {
      lower.push_back(static_cast<char>(code_point));
    } else if (code_point == kCapitalSigma && copy_sigma_is_final(code_points, at)) {
      core::append_utf8(lower, kFinalSigma);
    } else {
      append_copy_lower(lower, code_point);
    }
  }
  return lower;
}

// For "don't" the apostrophe at offset 3 ends "don" and moves the start to 4; the call after the
// loop then adds "t". The offsets are bytes of `lower`, and each step covers a whole character, so
// no word is cut inside one.
std::vector<std::string> copy_words_of_lower(std::string_view lower) {
  std::vector<std::string> words;
  std::size_t word_start = 0;
  std::size_t offset = 0;
  const auto end_word = [&](std::size_t word_end) {
    // Separators in a row leave start and end equal, so no empty word is ever added.
    if (word_end > word_start) {
      words.emplace_back(lower.substr(word_start, word_end - word_start));
    }
  };
  while (offset < lower.size()) {
    const core::DecodedChar decoded = core::decode_utf8(lower, offset);
    if (!is_copy_word_character(decoded.code_point)) {
      end_word(offset);
      word_start = offset + decoded.length_bytes;
    }
    offset += decoded.length_bytes;
  }
  // The last word has no separator after it to end it.
  end_word(lower.size());
  return words;
}

bool is_copy_single_word_term(std::string_view term) {
  const std::u32string code_points = copy_decode(term);
  // An empty term passes this test, and as no word is empty it then matches nothing; the byte
  // search would have found it in every text.
  return std::all_of(code_points.begin(), code_points.end(), is_copy_letter_or_digit);
}

}  // namespace

std::vector<std::string> copy_words(std::string_view text) {
  return copy_words_of_lower(copy_lower(copy_decode(text)));
}

bool copy_term_matches(std::string_view text, std::string_view term) {
  const std::string lower = copy_lower(copy_decode(text));
  if (is_copy_single_word_term(term)) {
    const std::vector<std::string> words = copy_words_of_lower(lower);
    return std::find(words.begin(), words.end(), term) != words.end();
  }
  return lower.find(term) != std::string::npos;
}

std::optional<std::string> copy_term_found(std::string_view text, std::string_view term) {
  if (!copy_term_matches(text, term)) {
    return std::nullopt;
  }
  return std::string(term);
}

}  // namespace tavoro::ext
