// The inline-or-download decision for a served file.
#include "db/books/attachments/attachment_view.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavoro::db {
namespace {

// One viewable type: the bytes it must start with, and for WebP the RIFF
// container's form type at byte 8.
struct ViewableType {
  std::string_view mime;
  std::string_view leading;
  // Empty means there is no second check; matches then looks at the leading bytes alone.
  std::string_view form_at_8 = {};
};

// A type with two signatures takes two rows: a GIF89a file fails the first GIF row and is found by
// the second. The types must be written in lower case, since only the declared side is folded.
constexpr std::array kViewableTypes{
    ViewableType{"image/png", "\x89PNG\r\n\x1a\n"},
    ViewableType{"image/jpeg", "\xff\xd8\xff"},
    ViewableType{"image/gif", "GIF87a"},
    ViewableType{"image/gif", "GIF89a"},
    ViewableType{"image/webp", "RIFF", "WEBP"},
    ViewableType{"application/pdf", "%PDF-"},
};

// Ranges of different length are unequal, so "image/png;q=1" does not pass as "image/png".
bool same_ascii_lower(std::string_view declared, std::string_view lower) {
  return std::ranges::equal(declared, lower, [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// The length is checked first, so a short or empty file fails without a read past its end.
bool bytes_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view expected) {
  if (bytes.size() < offset + expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The cast matters where char is signed: 0x89 would be -119 there and never equal the byte
    // 137.
    if (bytes[offset + i] != static_cast<std::uint8_t>(expected[i])) return false;
  }
  return true;
}

bool matches(const ViewableType& type, std::span<const std::uint8_t> bytes) {
  return bytes_at(bytes, 0, type.leading) &&
         (type.form_at_8.empty() || bytes_at(bytes, 8, type.form_at_8));
}

}  // namespace

AttachmentView attachment_view(std::string_view declared_mime,
                               std::span<const std::uint8_t> bytes) {
  for (const ViewableType& type : kViewableTypes) {
    // The type returned is the table's own spelling, so "IMAGE/Png" is served as "image/png".
    if (same_ascii_lower(declared_mime, type.mime) && matches(type, bytes)) {
      return AttachmentView{AttachmentDisposition::Inline, type.mime};
    }
  }
  return AttachmentView{};
}

std::string_view disposition_word(AttachmentDisposition disposition) {
  return disposition == AttachmentDisposition::Inline ? "inline" : "attachment";
}

}  // namespace tavoro::db
