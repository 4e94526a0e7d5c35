/*
 * Pins the writer's output at three levels: a whole file byte for byte, fragments of longer
 * documents that show where pages begin and end, and the wrapping and escaping functions on their
 * own. The expected positions and object numbers are written out as literals, so a change of
 * margin, leading or object order shows up here and has to be worked out again by hand.
 */
#include "core/text_pdf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavoro::core {
namespace {

std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(std::to_string(i));
  return lines;
}

TEST(TextPdf, WritesEveryByteOfAOneLineLetter) {
  const std::vector<std::string> lines = {"Hello"};
  const std::string pdf = write_text_pdf("Report", lines, LETTER_LAYOUT);
  // The spaces that end the cross-reference entries are part of the expected bytes; an editor that
  // strips trailing blanks breaks this test. The stream's length is 38 bytes for the title's line
  // and 37 for the body's, newlines included.
  EXPECT_EQ(pdf, R"pdf(%PDF-1.4
1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [5 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>
endobj
4 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>
endobj
5 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>
endobj
6 0 obj
<< /Length 75 >>
stream
BT /F2 14 Tf 56 790 Td (Report) Tj ET
BT /F1 10 Tf 56 762 Td (Hello) Tj ET
endstream
endobj
xref
0 7
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
0000000115 00000 n 
0000000212 00000 n 
0000000314 00000 n 
0000000450 00000 n 
trailer
<< /Size 7 /Root 1 0 R >>
startxref
574
%%EOF
)pdf");
  // The table starts at 574 and the rest takes 203 bytes, 140 of them the seven entries of 20.
  EXPECT_EQ(pdf.size(), 777u);
  // The cross-reference names where each object really starts.
  const std::vector<std::size_t> offsets = {9, 58, 115, 212, 314, 450};
  for (std::size_t n = 1; n <= offsets.size(); ++n) {
    EXPECT_EQ(pdf.substr(offsets[n - 1], 8), std::to_string(n) + " 0 obj\n") << n;
  }
  EXPECT_EQ(pdf.substr(574, 5), "xref\n");
}

TEST(TextPdf, LaysTheWrappedLinesOutOnPagesOfTheLayout) {
  // 182 bytes against a limit of 92, and any two of the runs with their space take 121, so each
  // run gets a line of its own. After 54 numbered lines they take places 55, 56 and 57, and the
  // last one moves to page two.
  const std::string wraps_in_three =
      std::string(60, 'a') + " " + std::string(60, 'b') + " " + std::string(60, 'c');
  std::vector<std::string> fifty_seven_places = numbered_lines(54);
  fifty_seven_places.push_back(wraps_in_three);
  // Exactly 92 bytes as given but 94 once its brackets are escaped. It must stay on one line,
  // which holds only while wrapping comes before escaping.
  const std::string within_limit = "(" + std::string(90, 'x') + ")";
  const struct {
    std::string_view name;
    PdfLayout layout;
    std::vector<std::string> lines;
    // Fragments that must occur somewhere in the file. One that ends in endstream proves its line
    // is the last on its page, and one that begins with stream proves it is the first.
    std::vector<std::string> want;
  } cases[] = {
      {"letter page full",
       LETTER_LAYOUT,
       numbered_lines(56),
       {"Td (Report) Tj ET\nBT /F1 10 Tf 56 762 Td (1) Tj ET\n",
        "BT /F1 10 Tf 56 47 Td (56) Tj ET\nendstream", "/Kids [5 0 R] /Count 1 >>"}},
      {"letter page two",
       LETTER_LAYOUT,
       numbered_lines(57),
       {"BT /F1 10 Tf 56 47 Td (56) Tj ET\nendstream",
        "/Contents 8 0 R >>\nendobj\n8 0 obj\n<< /Length 34 >>\nstream\n"
        "BT /F1 10 Tf 56 790 Td (57) Tj ET\nendstream",
        "/Kids [5 0 R 7 0 R] /Count 2 >>"}},
      {"sheet pages",
       SHEET_LAYOUT,
       numbered_lines(144),
       {"/BaseFont /Courier /Encoding", "BT /F1 8 Tf 56 762 Td (1) Tj ET\n",
        "BT /F1 8 Tf 56 52 Td (72) Tj ET\nendstream", "stream\nBT /F1 8 Tf 56 790 Td (73) Tj ET\n",
        "BT /F1 8 Tf 56 80 Td (144) Tj ET\nendstream", "/Count 2 >>"}},
      {"wrapped lines take places",
       LETTER_LAYOUT,
       fifty_seven_places,
       {"Td (" + std::string(60, 'b') + ") Tj ET\nendstream",
        "stream\nBT /F1 10 Tf 56 790 Td (" + std::string(60, 'c') + ") Tj ET\nendstream",
        "/Count 2 >>"}},
      {"no lines",
       LETTER_LAYOUT,
       {},
       {"<< /Length 38 >>\nstream\nBT /F2 14 Tf 56 790 Td (Report) Tj ET\nendstream",
        "/Kids [5 0 R] /Count 1 >>"}},
      {"escaped after wrapping",
       LETTER_LAYOUT,
       {within_limit, "a\\b \u2014 caf\u00E9"},
       {"Td (\\(" + std::string(90, 'x') + "\\)) Tj ET\n", "Td (a\\\\b \\227 caf\\351) Tj ET\n"}},
  };
  for (const auto& c : cases) {
    const std::string pdf = write_text_pdf("Report", c.lines, c.layout);
    for (const std::string& want : c.want) {
      // The search does not check the order of the fragments or how often they occur.
      EXPECT_NE(pdf.find(want), std::string::npos) << c.name << ": " << want;
    }
  }
}

TEST(TextPdf, WrapsAtSpacesCountingBytes) {
  // With one space, 46 and 45 letters make 92 bytes and just fit, while 46 and 46 make 93 and
  // break.
  const std::string a46(46, 'a');
  const std::string word(120, 'w');
  std::string e_acute;  // two bytes each
  // 46 characters but 92 bytes, so the string alone fills the limit and a further " x" goes to the
  // next line. Counted in characters, the two would share one.
  for (int i = 0; i < 46; ++i) e_acute += "\u00E9";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {""}},
      {a46 + " " + std::string(45, 'b'), {a46 + " " + std::string(45, 'b')}},
      {a46 + " " + a46, {a46, a46}},
      {word, {word}},
      {"start " + word + " end", {"start", word, "end"}},
      {"   indented", {"   indented"}},
      {"   " + std::string(50, 'a') + " " + std::string(50, 'b'),
       {std::string(50, 'a'), std::string(50, 'b')}},
      {std::string(40, 'a') + "  " + std::string(40, 'b') + " " + std::string(40, 'c'),
       {std::string(40, 'a') + "  " + std::string(40, 'b'), std::string(40, 'c')}},
      {e_acute, {e_acute}},
      {e_acute + " x", {e_acute, "x"}},
  };
  for (const auto& [line, want] : cases) {
    const std::vector<std::string> one = {line};
    EXPECT_EQ(wrap_text_lines(one, LETTER_LAYOUT.chars_per_line), want) << line;
  }
  const std::vector<std::string> in_order = {"one two", "three"};
  // Output lines follow the input's order, and "three" stays whole though its five bytes pass the
  // limit of 4.
  EXPECT_EQ(wrap_text_lines(in_order, 4), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(TextPdf, EscapesEveryCharacterOfTheFontsEncoding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"(a) \\ b", "\\(a\\) \\\\ b"},
      {"1\u20132 \u2014 3", "1\\2262 \\227 3"},
      {"\u2022 item", "\\225 item"},
      {"\u2018q\u2019 \u201Cd\u201D", "\\221q\\222 \\223d\\224"},
      {"caf\u00E9 \u20AC5", "caf\\351 \\2005"},
      {"basic \u00D7 12 / 260", "basic \\327 12 / 260"},
      {"\u00A0\u00FF\u0178", "\\240\\377\\237"},  // the edges of Latin-1 and an extra
      {"a\tb\nc\x7F\u0081", "a?b?c??"},
      {"\U0001F600 \u0101 \xC3", "? ? ?"},  // outside the encoding, and a cut sequence
      {" ~", " ~"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(pdf_escape_text(text), want) << text;
}

}  // namespace
}  // namespace tavoro::core
