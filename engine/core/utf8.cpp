/*
 * Decodes one code point per call and tests code points for white space. The lead byte fixes the
 * sequence length, the first value bits and the smallest value allowed; the continuation bytes
 * then add six bits each, and the result is range-checked. The caller keeps the position between
 * calls and must pass one below the text's size.
 */
#include "core/utf8.hpp"

#include <algorithm>
#include <array>

namespace tavoro::core {
namespace {

struct Sequence {
  std::size_t length;
  char32_t lead_bits;
  char32_t smallest;  // below it the form is overlong
};

// Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no pattern and cannot start a
// sequence.
std::optional<Sequence> sequence_of(unsigned char lead) {
  if (lead < 0x80) return Sequence{1, lead, 0};
  if ((lead & 0xE0) == 0xC0) return Sequence{2, lead & 0x1Fu, 0x80};
  if ((lead & 0xF0) == 0xE0) return Sequence{3, lead & 0x0Fu, 0x800};
  if ((lead & 0xF8) == 0xF0) return Sequence{4, lead & 0x07u, 0x10000};
  return std::nullopt;
}

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// Sixteen of the 25 White_Space code points; is_unicode_space compares the other nine directly.
constexpr std::array<char32_t, 16> kSpaces{0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001,
                                           0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                                           0x2008, 0x2009, 0x200A, 0x3000};

}  // namespace

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  // Advancing before any check gives every failing return its one byte of progress; only success
  // moves further.
  ++pos;
  const auto sequence = sequence_of(static_cast<unsigned char>(text[start]));
  if (!sequence || text.size() - start < sequence->length) return std::nullopt;
  char32_t code = sequence->lead_bits;
  for (std::size_t i = 1; i < sequence->length; ++i) {
    const auto byte = static_cast<unsigned char>(text[start + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte & 0x3Fu);
  }
  // The bytes C0 AF, for example, assemble to 0x2F, which is below 0x80 and therefore overlong.
  if (code < sequence->smallest || code > kLastCodePoint ||
      (code >= kFirstSurrogate && code <= kLastSurrogate)) {
    return std::nullopt;
  }
  pos = start + sequence->length;
  return code;
}

bool is_unicode_space(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F) return true;
  return std::find(kSpaces.begin(), kSpaces.end(), c) != kSpaces.end();
}

}  // namespace tavoro::core
