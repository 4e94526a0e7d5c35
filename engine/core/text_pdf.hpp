// The engine's one writer of printable documents: a plain PDF 1.4 file of text
// lines on A4 pages in the standard Type 1 fonts, with no embedded fonts,
// images, compression or links. The caller gives the title and the lines; the
// writer decides wrapping, paging, character mapping and every byte, so the
// same text always gives the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::core {

struct PdfLayout {
  std::string_view font;  // PostScript name of the body lines' standard font
  std::uint64_t lines_per_page = 1;
  std::uint64_t chars_per_line = 1;  // counted in bytes of the UTF-8 text
  std::uint32_t font_size = 10;
  std::uint32_t leading = 13;  // points between one body line and the next
};

// HR letters and documents, payslips among them.
inline constexpr PdfLayout LETTER_LAYOUT{.font = "Helvetica",
                                         .lines_per_page = 56,
                                         .chars_per_line = 92,
                                         .font_size = 10,
                                         .leading = 13};

// The sign-off sheet of books brought across, whose columns need a fixed pitch.
inline constexpr PdfLayout SHEET_LAYOUT{
    .font = "Courier", .lines_per_page = 72, .chars_per_line = 100, .font_size = 8, .leading = 10};

// The text as written inside a PDF string literal: every character the fonts'
// WinAnsiEncoding holds (printable ASCII, Latin-1 such as "×" and "é", the euro,
// dashes, curly quotes, bullets), those past ASCII as octal escapes; "(", ")"
// and "\" escaped; only a character the encoding lacks, or a control character,
// as "?".
std::string pdf_escape_text(std::string_view text);

// Each line as is when it fits in `limit` bytes, otherwise broken at single
// spaces; a word longer than the limit stands alone, unbroken, and the spaces
// that would start a broken-off line are dropped.
std::vector<std::string> wrap_text_lines(std::span<const std::string> lines, std::size_t limit);

// The document's bytes: the title in bold on the first page, the wrapped lines
// under it, a new page every `lines_per_page` lines. No lines give one page
// with the title alone.
std::string write_text_pdf(std::string_view title, std::span<const std::string> lines,
                           const PdfLayout& layout);

}  // namespace tavoro::core
