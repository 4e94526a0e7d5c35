#include "core/text_pdf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::core {
namespace {

std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(TextPdf, BreaksLongLinesAtSpacesAndStartsAPageAfterTheLayoutsLines) {
  const TextPdfLayout layout{.base_font = "Courier", .lines_per_page = 3, .chars_per_line = 10};
  const std::vector<std::string> lines = {"one two three four", "(a) \\ b", "", "x"};
  const std::string pdf = write_text_pdf("Sheet", lines, layout);
  EXPECT_TRUE(pdf.starts_with("%PDF-1.4\n"));
  EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
  // "one two three four" is two lines; with the other three, five lines make
  // two pages of at most three.
  EXPECT_NE(pdf.find("(one two) Tj T*\n(three four) Tj T*\n(\\(a\\) \\\\ b) Tj T*\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("() Tj T*\n(x) Tj T*\nET"), std::string::npos);
  EXPECT_EQ(occurrences(pdf, "/Type /Page "), 2u);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont /Courier"), std::string::npos);
}

TEST(TextPdf, KeepsLatin1AndMarksWhatTheFontCannotShow) {
  const std::vector<std::string> lines = {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xC3"};
  const std::string pdf = write_text_pdf("T", lines, TextPdfLayout{});
  EXPECT_NE(pdf.find("(caf\xE9 ? ? ?) Tj"), std::string::npos);
  // A word longer than a line is cut at the line's width.
  const std::string word(25, 'w');
  const std::string cut =
      write_text_pdf("T", std::vector<std::string>{word}, TextPdfLayout{.chars_per_line = 10});
  EXPECT_NE(cut.find("(wwwwwwwwww) Tj T*\n(wwwwwwwwww) Tj T*\n(wwwww) Tj T*\n"), std::string::npos);
  // No lines still give one page.
  EXPECT_EQ(occurrences(write_text_pdf("T", {}, TextPdfLayout{}), "/Type /Page "), 1u);
}

}  // namespace
}  // namespace tavoro::core
