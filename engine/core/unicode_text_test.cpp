#include "core/unicode_text.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

// The bad rows reach different rejections in decode_utf8. C0 AF assembles to 0x2F, below the
// two-byte minimum of 0x80; ED A0 80 gives 0xD800, the first surrogate; F4 90 80 80 gives
// 0x110000, one past the last code point. E2 82 has two of its three bytes. In each case the
// length must be 1, not the length the lead byte promised, so that a walk resumes at the very next
// byte.
TEST(UnicodeText, DecodesValidUtf8AndTurnsEachBadByteIntoOneReplacement) {
  struct Case {
    std::string_view text;
    char32_t code_point;
    std::size_t length_bytes;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},                      // é
      {"\xE2\x82\xAC", U'\u20AC', 3},                  // €
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},          // emoji
      {"\xC0\xAF", kReplacementCharacter, 1},          // overlong slash
      {"\xED\xA0\x80", kReplacementCharacter, 1},      // surrogate
      {"\xF4\x90\x80\x80", kReplacementCharacter, 1},  // above U+10FFFF
      {"\xE2\x82", kReplacementCharacter, 1},          // cut short
      {"\x80", kReplacementCharacter, 1},              // lone continuation
      {"\xC3\x28", kReplacementCharacter, 1},          // lead without continuation
  };
  for (const auto& c : cases) {
    const DecodedChar d = decode_utf8(c.text, 0);
    EXPECT_EQ(d.code_point, c.code_point) << c.text;
    EXPECT_EQ(d.length_bytes, c.length_bytes) << c.text;
  }
}

TEST(UnicodeText, AppendUtf8RoundTripsThroughTheDecoder) {
  // These are the edges where the encoded length changes: U+007F takes one byte and U+0080 two,
  // U+07FF two and U+0800 three, U+FFFF three and U+10000 four. U+10FFFF is the last value the
  // decoder accepts.
  for (const char32_t cp :
       {U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string out;
    append_utf8(out, cp);
    const DecodedChar d = decode_utf8(out, 0);
    EXPECT_EQ(d.code_point, cp);
    // Matching the whole output size shows that nothing was left over and that the bytes were not
    // taken for an invalid one-byte character.
    EXPECT_EQ(d.length_bytes, out.size());
  }
}

TEST(UnicodeText, CollapsesRunsOfUnicodeWhiteSpaceOnly) {
  // A gap is remembered only once some output exists and is written only before the next kept
  // character, which is why blanks at either end vanish and an all-blank text gives an empty one.
  // The invalid byte FF decodes as U+FFFD, which is not white space, and is copied from the input
  // as it stood.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"  POS \t PURCHASE\nSUPERMART  ", "POS PURCHASE SUPERMART"},
      {"a\u00A0\u3000b\u0085c\u2028d", "a b c d"},  // no-break, ideographic, NEL, line separator
      {"a\u200Bb", "a\u200Bb"},                     // zero-width space is not white space
      {"MiXeD  Case", "MiXeD Case"},
      {"bad\xFF  byte", "bad\xFF byte"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(collapse_white_space(text), expected);
}

TEST(UnicodeText, LowerCasesCoveredScriptsAndKeepsEverythingElse) {
  // Rows mix both kinds of lowering rule. U+0178 shifts by -121 to U+00FF and U+1E9E by -7615 to
  // U+00DF, while U+0490 sits at an even distance from the start of its alternating range and so
  // becomes U+0491. In the last row the literal is split because a \x escape takes in every hex
  // digit after it, and B is one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"FT24005ABC-/x", "ft24005abc-/x"},
      {"\u00C0\u00C9\u00DE\u00D7", "\u00E0\u00E9\u00FE\u00D7"},  // × is not a letter
      {"\u0141\u00D3D\u0179 \u0178", "\u0142\u00F3d\u017A \u00FF"},
      {"\u0391\u0392\u03A3 \u0386\u038F", "\u03B1\u03B2\u03C3 \u03AC\u03CE"},
      {"\u041C\u041F\u0415\u0421\u0410 \u0401 \u0490",
       "\u043C\u043F\u0435\u0441\u0430 \u0451 \u0491"},
      {"\u0130", "i\u0307"},
      {"\u1E9E\u1EA0", "\u00DF\u1EA1"},
      {"\uFF21\uFF22", "\uFF41\uFF42"},
      {"\u4E2D\u6587 \U0001F600", "\u4E2D\u6587 \U0001F600"},
      {"A\xFF"
       "B",
       "a\xFF"
       "b"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(to_unicode_lower(text), expected) << text;
}

TEST(UnicodeText, UpperCasesWithFullMappingsAndKeepsEverythingElse) {
  // Sharp s, the ligatures, dotless i, long s, final sigma and the micro sign come from the
  // special table, which is consulted before the inverse of the lowering rules. U+00FF goes back
  // through the -121 shift to U+0178, outside Latin-1. The signs U+00D7 and U+00F7 lie between the
  // shifted ranges and must stay.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"sugar 1kg-/x", "SUGAR 1KG-/X"},
      {"Stra\u00DFe", "STRASSE"},
      {"\uFB01n \uFB03", "FIN FFI"},
      {"\u00E0\u00E9\u00FE\u00FF\u00D7\u00F7", "\u00C0\u00C9\u00DE\u0178\u00D7\u00F7"},
      {"\u0142\u00F3d\u017A \u0131 \u017F", "\u0141\u00D3D\u0179 I S"},
      {"\u03B1\u03C3\u03C2 \u03AC\u03CE \u00B5", "\u0391\u03A3\u03A3 \u0386\u038F \u039C"},
      {"\u043C\u0430 \u0451 \u0491", "\u041C\u0410 \u0401 \u0490"},
      {"\u1EA1\uFF41", "\u1EA0\uFF21"},
      {"\u4E2D\u6587 \U0001F600", "\u4E2D\u6587 \U0001F600"},
      {"a\xFF"
       "b",
       "A\xFF"
       "B"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(to_unicode_upper(text), expected) << text;
}

TEST(UnicodeText, CountsCodePointsAndUtf16Units) {
  // The text is 1 + 2 + 3 + 4 = 10 bytes long, so a count of bytes would fail here.
  EXPECT_EQ(code_point_count("a\u00E9\u20AC\U0001F600"), 4u);
  // Only the emoji lies above U+FFFF and takes two units: 1 + 1 + 1 + 2.
  EXPECT_EQ(utf16_length("a\u00E9\u20AC\U0001F600"), 5u);
  // Neither byte can start a sequence, so each counts as one replacement character of one unit.
  EXPECT_EQ(utf16_length("\xFF\xFE"), 2u);
  EXPECT_EQ(utf16_length(""), 0u);
}

TEST(UnicodeText, AlphanumericCoversLettersAndNumbersOfMajorScripts) {
  // Several false rows fall in narrow gaps between table ranges, where a range widened by mistake
  // would show: U+037E between 0x37D and 0x37F, U+0964 between 0x963 and 0x966, U+1362 between
  // 0x135A and 0x1369.
  const std::pair<char32_t, bool> cases[] = {
      {U'a', true},       {U'Z', true},           {U'7', true},          {U'_', false},
      {U' ', false},      {U'-', false},          {U'\u00AA', true},     {U'\u00B2', true},
      {U'\u00BD', true},  {U'\u00D7', false},     {U'\u00E9', true},     {U'\u00F7', false},
      {U'\u0161', true},  {U'\u03A9', true},      {U'\u037E', false},    {U'\u0416', true},
      {U'\u05D0', true},  {U'\u0628', true},      {U'\u0664', true},     {U'\u060C', false},
      {U'\u0915', true},  {U'\u0964', false},     {U'\u1200', true},     {U'\u1362', false},
      {U'\u3042', true},  {U'\u4E2D', true},      {U'\uAC00', true},     {U'\u3001', false},
      {U'\u20AC', false}, {U'\U0001F600', false}, {U'\U00020000', true}, {U'\uFF11', true},
  };
  for (const auto& [cp, expected] : cases) {
    // The cast makes a failure print the code point as a number; a char32_t cannot be streamed to
    // a narrow stream in C++20.
    EXPECT_EQ(is_unicode_alphanumeric(cp), expected) << static_cast<unsigned>(cp);
  }
}

TEST(UnicodeText, TrimsNonAlphanumericCharactersAtTheEnds) {
  // The cut falls after both bytes of the é, since the end is measured from the last alphanumeric
  // character's offset plus its length.
  EXPECT_EQ(trim_non_alphanumeric("**Caf\u00E9!**"), "Caf\u00E9");
  EXPECT_EQ(trim_non_alphanumeric_start("((a)"), "a)");
  EXPECT_EQ(trim_non_alphanumeric_end("((a)"), "((a");
  EXPECT_EQ(trim_non_alphanumeric("\u00AB\u00E9\u00BB"), "\u00E9");  // « é »
  EXPECT_EQ(trim_non_alphanumeric("--/--"), "");
}

TEST(UnicodeText, FindsControlCharactersOfTheC0AndC1Blocks) {
  // The explicit length 3 keeps the NUL inside the view; built from the bare literal, it would end
  // after the a. U+2028 is E2 80 A8 in UTF-8: it contains the byte 80, but not after C2, so it
  // must not match.
  const struct {
    std::string_view text;
    bool held;
  } cases[] = {
      {"", false},
      {"Batch 7/A", false},
      {std::string_view("a\0b", 3), true},
      {"a\x1F", true},
      {"\x7F", true},
      {"x\xC2\x80", true},          // U+0080
      {"\xC2\x9F", true},           // U+009F
      {"\xC2\xA0", false},          // no-break space, just past the block
      {"caf\u00E9 \u2028", false},  // control-like but not C0 or C1
      {"end\xC2", false},           // a lead byte with nothing after it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds_control_character(c.text), c.held) << c.text;
  }
}

TEST(UnicodeText, TrimsAsciiBlanksOnlyAtTheEnds) {
  EXPECT_EQ(trim_ascii_blanks(" \t\r\n\f\vSN 1 \t"), "SN 1");
  // With no other character to find, the function returns an empty view before computing a length.
  EXPECT_EQ(trim_ascii_blanks(" \t\r\n\f\v"), "");
  EXPECT_EQ(trim_ascii_blanks(""), "");
  // Unicode blanks are not ASCII ones and stay.
  EXPECT_EQ(trim_ascii_blanks("\u00A0a\u2003 "), "\u00A0a\u2003");
}

}  // namespace
}  // namespace tavoro::core
