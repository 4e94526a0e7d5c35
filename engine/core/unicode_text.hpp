// Small Unicode helpers over UTF-8 text: decoding, white-space collapsing, the
// alphanumeric test, lower-casing and lengths in code points or UTF-16 units.
// Bytes that are not valid UTF-8 are never dropped: each counts as one U+FFFD.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::core {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct DecodedChar {
  char32_t code_point;
  std::size_t length_bytes;  // 1 for an invalid byte, whatever it starts
};

// The character starting at byte `offset` (which must be below text.size()).
// Overlong forms, surrogates, values above U+10FFFF and cut sequences decode as
// one U+FFFD of one byte, so a walk always advances.
DecodedChar decode_utf8(std::string_view text, std::size_t offset);

// The code point starting at byte `pos`, advancing `pos` past it; nothing (and
// one byte of progress) for a byte that does not start a valid sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t code_point);

// The Unicode White_Space property (the complete list of 25 code points).
bool is_unicode_white_space(char32_t code_point);

// Letters and numbers. Exact for ASCII and Latin-1; above that an approximation
// from a table of the letter and digit ranges of the major scripts (see the .cpp).
bool is_unicode_alphanumeric(char32_t code_point);

// Splits at runs of white space and joins the non-empty pieces with one space;
// letter case and every other byte are kept.
std::string collapse_white_space(std::string_view text);

// Lower case, otherwise unchanged. Covers ASCII, Latin-1, Latin Extended-A,
// Latin Extended Additional, Greek, Cyrillic, Armenian and the full-width Latin
// letters; other characters are kept as they are (see the .cpp).
std::string to_unicode_lower(std::string_view text);

// Upper case with Unicode's full mappings, so one letter may become several
// (ß gives SS, the ligature ﬁ gives FI). The inverse of to_unicode_lower over
// the same scripts, plus the lower-case letters that have no capital of their
// own there (ß, ŉ, ſ, ı, µ, final σ, the Latin and Armenian ligatures); other
// characters are kept as they are.
std::string to_unicode_upper(std::string_view text);

// Only the ASCII letters a to z upper-cased; every other byte kept as it is.
std::string to_ascii_upper(std::string_view text);

std::size_t code_point_count(std::string_view text);

// Whether the text holds a control character: U+0000 to U+001F or U+007F to
// U+009F, the last written in UTF-8 as C2 80 to C2 9F.
bool holds_control_character(std::string_view text);

// The ASCII blanks: space, tab, CR, LF, FF, VT.
bool is_ascii_blank(char c);
// Without the ASCII blanks at either end.
std::string_view trim_ascii_blanks(std::string_view text);

// Characters outside the Basic Multilingual Plane count two.
std::size_t utf16_length(std::string_view text);

// Removes non-alphanumeric characters from the start, the end, or both.
std::string_view trim_non_alphanumeric_start(std::string_view text);
std::string_view trim_non_alphanumeric_end(std::string_view text);
std::string_view trim_non_alphanumeric(std::string_view text);

}  // namespace tavoro::core
