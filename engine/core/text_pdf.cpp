/*
 * Turns a title and lines of text into the bytes of a PDF, built front to back in one string.
 * Lines are first wrapped by their UTF-8 bytes, then cut into pages, and only then escaped as they
 * are written into a page's content stream. Objects get their numbers from the order they are
 * written in, and the references between them are computed from that order, so the sequence of
 * writes is part of the format.
 */
#include "core/text_pdf.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

constexpr int kLeft = 56;
constexpr int kTop = 790;
// Points up from the foot of the page. Both page layouts in the header rest on it: 56 lines at 13
// apart end at 762 - 55 * 13 = 47, and 72 lines at 10 apart end at 52.
constexpr int kFirstBodyTop = 762;  // below the title on the first page

// The byte of WinAnsiEncoding (the fonts' declared encoding) for the characters
// its upper half places apart from Latin-1.
struct WinAnsiByte {
  char32_t code_point;
  unsigned char byte;
};

constexpr WinAnsiByte kWinAnsiExtras[] = {
    {U'\u20AC', 0x80}, {U'\u201A', 0x82}, {U'\u0192', 0x83}, {U'\u201E', 0x84}, {U'\u2026', 0x85},
    {U'\u2020', 0x86}, {U'\u2021', 0x87}, {U'\u02C6', 0x88}, {U'\u2030', 0x89}, {U'\u0160', 0x8A},
    {U'\u2039', 0x8B}, {U'\u0152', 0x8C}, {U'\u017D', 0x8E}, {U'\u2018', 0x91}, {U'\u2019', 0x92},
    {U'\u201C', 0x93}, {U'\u201D', 0x94}, {U'\u2022', 0x95}, {U'\u2013', 0x96}, {U'\u2014', 0x97},
    {U'\u02DC', 0x98}, {U'\u2122', 0x99}, {U'\u0161', 0x9A}, {U'\u203A', 0x9B}, {U'\u0153', 0x9C},
    {U'\u017E', 0x9E}, {U'\u0178', 0x9F},
};

// The byte a character prints as in the fonts' WinAnsiEncoding, which every
// reader holds for the standard fonts: printable ASCII, Latin-1 (such as "×" and
// "é") and the code page's extras (the euro, dashes, curly quotes, bullets);
// none for a character the encoding lacks or a control character.
std::optional<unsigned char> win_ansi_of(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<unsigned char>(c);
  // U+0080 to U+009F fall through to the table and match nothing there, since it is searched by
  // code point and not by byte.
  if (c >= 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
  for (const WinAnsiByte& extra : kWinAnsiExtras) {
    if (extra.code_point == c) return extra.byte;
  }
  return std::nullopt;
}

void wrap_line(const std::string& line, std::size_t limit, std::vector<std::string>& out) {
  if (line.size() <= limit) {
    out.push_back(line);
    return;
  }
  std::string current;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = line.find(' ', start);
    // Two spaces in a row give an empty word here. Inside a line it still adds its space, so
    // double spacing survives; while current is empty it adds nothing, which is how leading spaces
    // vanish from a line that has to be broken.
    const std::string_view word =
        std::string_view(line).substr(start, space == std::string::npos ? space : space - start);
    if (!current.empty()) {
      if (current.size() + 1 + word.size() > limit) {
        out.push_back(std::move(current));
        // A moved-from string has no specified content, so it must be cleared before the next word
        // is added.
        current.clear();
      } else {
        current += ' ';
      }
    }
    current += word;
    if (space == std::string::npos) break;
    start = space + 1;
  }
  out.push_back(std::move(current));
}

void append_text_line(std::string& content, std::string_view font, std::uint32_t size,
                      std::int64_t y, std::string_view text) {
  // The font is the page's resource name (F1 or F2), not the PostScript name. BT resets the text
  // position, so Td places each line from the page's corner and not from the line before.
  content += "BT /" + std::string(font) + " " + std::to_string(size) + " Tf " +
             std::to_string(kLeft) + " " + std::to_string(y) + " Td (" + pdf_escape_text(text) +
             ") Tj ET\n";
}

}  // namespace

std::string pdf_escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar c = decode_utf8(text, i);
    i += c.length_bytes;
    const std::optional<unsigned char> byte = win_ansi_of(c.code_point);
    if (!byte) {
      out += '?';
    } else if (*byte >= 0x80) {
      // Written as an octal escape, so the file itself stays ASCII.
      char escaped[5];
      // Always three digits, so a digit that follows is not read into the escape: the euro and a 5
      // give \2005, read as \200 and then 5. The buffer holds the backslash, three digits and the
      // terminating null.
      std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned>(*byte));
      out += escaped;
    } else {
      if (*byte == '(' || *byte == ')' || *byte == '\\') out += '\\';
      out += static_cast<char>(*byte);
    }
  }
  return out;
}

std::vector<std::string> wrap_text_lines(std::span<const std::string> lines, std::size_t limit) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) wrap_line(line, limit, out);
  return out;
}

std::string write_text_pdf(std::string_view title, std::span<const std::string> lines,
                           const PdfLayout& layout) {
  // The layouts' counts are 64-bit; where a size is narrower, a count past it is
  // as good as unbounded.
  const auto host_size = [](std::uint64_t count) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(count, std::numeric_limits<std::size_t>::max()));
  };
  const std::vector<std::string> wrapped = wrap_text_lines(lines, host_size(layout.chars_per_line));
  const std::size_t per_page = host_size(std::max<std::uint64_t>(layout.lines_per_page, 1));
  // Rounds up: 57 lines at 56 a page give (57 + 55) / 56 = 2. No lines would give 0, so the count
  // is raised to 1 and the title still has a page.
  const std::size_t pages = std::max<std::size_t>((wrapped.size() + per_page - 1) / per_page, 1);

  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  offsets.reserve(4 + 2 * pages);
  // The offset is taken before the object's header is written, because the cross-reference must
  // point at the number itself. The object's number is the count of offsets so far, so adding or
  // moving a call renumbers what follows and breaks the fixed references: 2 for the page tree, 3
  // and 4 for the fonts.
  const auto object = [&](std::string_view body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n";
    out += body;
    out += "\nendobj\n";
  };

  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t page = 0; page < pages; ++page) {
    if (page > 0) kids += ' ';
    // Pages are named here before they are written. Four objects come first, then a page and its
    // content in turn, so page 0 is object 5 with content 6, and page 1 is object 7 with content
    // 8.
    kids += std::to_string(2 * page + 5) + " 0 R";
  }
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(layout.font) +
         " /Encoding /WinAnsiEncoding >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  for (std::size_t page = 0; page < pages; ++page) {
    std::string content;
    // Signed, so a layout with more lines than fit the page runs below zero instead of wrapping
    // round to a huge height.
    std::int64_t y = kTop;
    if (page == 0) {
      // The title is not wrapped and takes no place among the page's lines; the first page holds
      // as many body lines as the others, only starting lower.
      append_text_line(content, "F2", 14, y, title);
      y = kFirstBodyTop;
    }
    const std::size_t first = page * per_page;
    const std::size_t end = std::min(wrapped.size(), first + per_page);
    for (std::size_t i = first; i < end; ++i) {
      append_text_line(content, "F1", layout.font_size, y, wrapped[i]);
      y -= layout.leading;
    }
    object(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
        "/F2 4 0 R >> >> /Contents " +
        std::to_string(2 * page + 6) + " 0 R >>");
    // The length counts the content with its last newline, which also puts endstream on a line of
    // its own.
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "endstream");
  }

  const std::size_t xref = out.size();
  // One more than the highest object number, as the table also counts the free entry 0.
  const std::string size = std::to_string(offsets.size() + 1);
  out += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[24];
    // A cross-reference entry must be exactly 20 bytes, as readers find entries by multiplying;
    // the space before the newline makes up the twentieth.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

}  // namespace tavoro::core
