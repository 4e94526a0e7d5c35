#include "core/text_pdf.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tavoro::core {
namespace {

constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;
constexpr int kMargin = 40;

// UTF-8 to the font's single bytes: Latin-1 kept, anything else "?". A broken
// sequence also prints as "?", one per byte, so no text is dropped silently.
std::string latin1_of(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t length = (c & 0xE0) == 0xC0   ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (!whole) {
      out += '?';
      ++i;
      continue;
    }
    unsigned point = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out += point >= 0xA0 && point <= 0xFF ? static_cast<char>(point) : '?';
    i += length;
  }
  return out;
}

// A line longer than the width is broken at its last space within the width
// (a word longer than the width is cut at the width).
void wrap_into(std::string line, std::size_t width, std::vector<std::string>& out) {
  while (line.size() > width) {
    std::size_t cut = line.rfind(' ', width);
    std::size_t next = cut + 1;
    if (cut == std::string::npos || cut == 0) {
      cut = width;
      next = width;
    }
    out.push_back(line.substr(0, cut));
    line.erase(0, next);
  }
  out.push_back(std::move(line));
}

std::string pdf_string(std::string_view text) {
  std::string out = "(";
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + ")";
}

}  // namespace

std::string write_text_pdf(std::string_view title, std::span<const std::string> lines,
                           const TextPdfLayout& layout) {
  const std::size_t width = layout.chars_per_line == 0 ? 1 : layout.chars_per_line;
  const std::size_t per_page = layout.lines_per_page == 0 ? 1 : layout.lines_per_page;
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) wrap_into(latin1_of(line), width, wrapped);
  std::vector<std::vector<std::string>> pages;
  for (std::size_t i = 0; i < wrapped.size(); i += per_page) {
    const std::size_t end = std::min(wrapped.size(), i + per_page);
    pages.emplace_back(wrapped.begin() + static_cast<std::ptrdiff_t>(i),
                       wrapped.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (pages.empty()) pages.emplace_back();

  // Objects: 1 catalog, 2 pages, 3 font, 4 info, then a page and its content
  // stream for each page.
  std::vector<std::string> objects(4 + 2 * pages.size());
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    kids += std::to_string(5 + 2 * p) + " 0 R ";
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(layout.base_font) +
               " /Encoding /WinAnsiEncoding >>";
  objects[3] = "<< /Title " + pdf_string(latin1_of(title)) + " /Producer (Tavoro) >>";
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::string stream = "BT\n/F1 " + std::to_string(layout.font_size) + " Tf\n" +
                         std::to_string(layout.leading) + " TL\n" + std::to_string(kMargin) + " " +
                         std::to_string(kPageHeight - kMargin) + " Td\n";
    for (const std::string& line : pages[p]) stream += pdf_string(line) + " Tj T*\n";
    stream += "ET\n";
    objects[4 + 2 * p] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                         std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) +
                         "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                         std::to_string(6 + 2 * p) + " 0 R >>";
    objects[5 + 2 * p] =
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream";
  }
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace tavoro::core
