// A plain PDF 1.4 document of text lines in one of the standard fonts: A4
// pages, lines broken at spaces when too long, a new page after a set number of
// lines. For sheets meant to be printed and signed, not for typeset documents.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavoro::core {

struct TextPdfLayout {
  std::string_view base_font = "Courier";
  std::size_t lines_per_page = 72;
  std::size_t chars_per_line = 100;
  int font_size = 8;
  int leading = 10;
};

// The document's bytes. Text is UTF-8; characters outside Latin-1 print as "?",
// since the standard fonts carry no others.
std::string write_text_pdf(std::string_view title, std::span<const std::string> lines,
                           const TextPdfLayout& layout);

}  // namespace tavoro::core
