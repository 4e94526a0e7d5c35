// UTF-8 walking and the few Unicode properties the engine needs. The property
// tables are deliberately compact approximations (documented at each table): the
// engine only uses them on statement texts and references, where a missed rare
// script changes a learned phrase or a fingerprint's case, never an amount.
#include "core/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace tavoro::core {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

DecodedChar invalid_byte() {
  return {kReplacementCharacter, 1};
}

// Letters and numbers (General Category L* and N*, plus the circled letters)
// of Latin-1 exactly, then of the major scripts by range: Latin Extended and
// IPA, Greek (with Greek Extended), Cyrillic, Armenian, Hebrew, Arabic (with
// its presentation forms), the Indic blocks U+0900-U+0DFF taken whole apart
// from the two dandas, Thai, Lao, Georgian, Hangul, Ethiopic, Kana, Bopomofo,
// CJK ideographs (BMP and supplementary planes), Yi, superscript, subscript and
// circled numbers, number forms and the full- and half-width forms. Combining
// marks inside those blocks count as letters; scripts not listed count as
// non-alphanumeric.
constexpr std::array kAlphanumericRanges = std::to_array<CodePointRange>({
    {0x30, 0x39},       {0x41, 0x5A},       {0x61, 0x7A},     {0xAA, 0xAA},     {0xB2, 0xB3},
    {0xB5, 0xB5},       {0xB9, 0xBA},       {0xBC, 0xBE},     {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2C1},      {0x2C6, 0x2D1},     {0x2E0, 0x2E4},   {0x2EC, 0x2EC},   {0x2EE, 0x2EE},
    {0x370, 0x374},     {0x376, 0x377},     {0x37A, 0x37D},   {0x37F, 0x37F},   {0x386, 0x386},
    {0x388, 0x38A},     {0x38C, 0x38C},     {0x38E, 0x3A1},   {0x3A3, 0x3F5},   {0x3F7, 0x481},
    {0x48A, 0x52F},     {0x531, 0x556},     {0x559, 0x559},   {0x560, 0x588},   {0x5D0, 0x5EA},
    {0x5EF, 0x5F2},     {0x620, 0x64A},     {0x660, 0x669},   {0x66E, 0x66F},   {0x671, 0x6D3},
    {0x6D5, 0x6D5},     {0x6E5, 0x6E6},     {0x6EE, 0x6FC},   {0x6FF, 0x6FF},   {0x900, 0x963},
    {0x966, 0xDFF},     {0xE01, 0xE30},     {0xE32, 0xE33},   {0xE40, 0xE46},   {0xE50, 0xE59},
    {0xE81, 0xEDF},     {0x10A0, 0x10FA},   {0x10FC, 0x10FF}, {0x1100, 0x11FF}, {0x1200, 0x135A},
    {0x1369, 0x137C},   {0x1E00, 0x1FBC},   {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FCC}, {0x1FD0, 0x1FDB},
    {0x1FE0, 0x1FEC},   {0x1FF2, 0x1FFC},   {0x2070, 0x2071}, {0x2074, 0x2079}, {0x207F, 0x2089},
    {0x2090, 0x209C},   {0x2150, 0x2189},   {0x2460, 0x249B}, {0x24B6, 0x24FF}, {0x3005, 0x3007},
    {0x3021, 0x3029},   {0x3031, 0x3035},   {0x3038, 0x303C}, {0x3041, 0x3096}, {0x309D, 0x309F},
    {0x30A1, 0x30FA},   {0x30FC, 0x30FF},   {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31A0, 0x31BF},
    {0x31F0, 0x31FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF}, {0xA000, 0xA48C}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFB00, 0xFB06},   {0xFB13, 0xFB17}, {0xFB1D, 0xFD3D}, {0xFD50, 0xFDFB},
    {0xFE70, 0xFEFC},   {0xFF10, 0xFF19},   {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFDC},
    {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
});

// Simple one-to-one lower-case mappings. `Pairs` ranges alternate upper, lower,
// upper, ... starting with an upper-case letter at `first`. Not covered: Latin
// Extended-B, Georgian, Cherokee, Deseret and other rare cased scripts (kept
// as they are), and the final form of Greek sigma (always lower-cased to σ).
struct LowerRule {
  enum class Kind { Shift, Pairs };
  char32_t first;
  char32_t last;
  Kind kind;
  std::int32_t shift;
};

using LowerKind = LowerRule::Kind;

constexpr std::array kLowerRules = std::to_array<LowerRule>({
    {0x41, 0x5A, LowerKind::Shift, 32},        {0xC0, 0xD6, LowerKind::Shift, 32},
    {0xD8, 0xDE, LowerKind::Shift, 32},        {0x100, 0x12F, LowerKind::Pairs, 0},
    {0x132, 0x137, LowerKind::Pairs, 0},       {0x139, 0x148, LowerKind::Pairs, 0},
    {0x14A, 0x177, LowerKind::Pairs, 0},       {0x178, 0x178, LowerKind::Shift, -121},
    {0x179, 0x17E, LowerKind::Pairs, 0},       {0x370, 0x373, LowerKind::Pairs, 0},
    {0x376, 0x377, LowerKind::Pairs, 0},       {0x37F, 0x37F, LowerKind::Shift, 116},
    {0x386, 0x386, LowerKind::Shift, 38},      {0x388, 0x38A, LowerKind::Shift, 37},
    {0x38C, 0x38C, LowerKind::Shift, 64},      {0x38E, 0x38F, LowerKind::Shift, 63},
    {0x391, 0x3A1, LowerKind::Shift, 32},      {0x3A3, 0x3AB, LowerKind::Shift, 32},
    {0x3D8, 0x3EF, LowerKind::Pairs, 0},       {0x400, 0x40F, LowerKind::Shift, 80},
    {0x410, 0x42F, LowerKind::Shift, 32},      {0x460, 0x481, LowerKind::Pairs, 0},
    {0x48A, 0x4BF, LowerKind::Pairs, 0},       {0x4C0, 0x4C0, LowerKind::Shift, 15},
    {0x4C1, 0x4CE, LowerKind::Pairs, 0},       {0x4D0, 0x52F, LowerKind::Pairs, 0},
    {0x531, 0x556, LowerKind::Shift, 48},      {0x1E00, 0x1E95, LowerKind::Pairs, 0},
    {0x1E9E, 0x1E9E, LowerKind::Shift, -7615}, {0x1EA0, 0x1EFF, LowerKind::Pairs, 0},
    {0xFF21, 0xFF3A, LowerKind::Shift, 32},
});

template <class Table>
constexpr bool sorted_and_disjoint(const Table& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].first > table[i].last) return false;
    if (i > 0 && table[i - 1].last >= table[i].first) return false;
  }
  return true;
}
static_assert(sorted_and_disjoint(kAlphanumericRanges));
static_assert(sorted_and_disjoint(kLowerRules));

char32_t simple_lower(char32_t code_point) {
  const auto rule =
      std::upper_bound(kLowerRules.begin(), kLowerRules.end(), code_point,
                       [](char32_t value, const LowerRule& r) { return value < r.first; });
  if (rule == kLowerRules.begin()) return code_point;
  const LowerRule& r = *std::prev(rule);
  if (code_point > r.last) return code_point;
  if (r.kind == LowerKind::Pairs) {
    return (code_point - r.first) % 2 == 0 ? code_point + 1 : code_point;
  }
  return static_cast<char32_t>(static_cast<std::int32_t>(code_point) + r.shift);
}

// The capital of a letter that one of kLowerRules lowers; itself otherwise.
char32_t simple_upper(char32_t code_point) {
  for (const LowerRule& r : kLowerRules) {
    if (r.kind == LowerKind::Pairs) {
      if (code_point > r.first && code_point <= r.last && (code_point - r.first) % 2 == 1) {
        return code_point - 1;
      }
      continue;
    }
    const auto lowered_first = static_cast<char32_t>(static_cast<std::int32_t>(r.first) + r.shift);
    const auto lowered_last = static_cast<char32_t>(static_cast<std::int32_t>(r.last) + r.shift);
    if (code_point >= lowered_first && code_point <= lowered_last && r.first != 0x1E9E) {
      return static_cast<char32_t>(static_cast<std::int32_t>(code_point) - r.shift);
    }
  }
  return code_point;
}

// Letters whose capital is not the inverse of a lowering: several letters, or
// a capital the lowering leaves alone. Sorted by the letter.
struct UpperSpecial {
  char32_t letter;
  std::string_view upper;  // UTF-8
};
constexpr std::array kUpperSpecials = std::to_array<UpperSpecial>({
    {0x00B5, "\xCE\x9C"},          // micro sign: Greek capital mu
    {0x00DF, "SS"},                // sharp s
    {0x0131, "I"},                 // dotless i
    {0x0149, "\xCA\xBCN"},         // n preceded by apostrophe
    {0x017F, "S"},                 // long s
    {0x0390, "\xCE\xAA\xCC\x81"},  // iota with dialytika and tonos
    {0x03B0, "\xCE\xAB\xCC\x81"},  // upsilon with dialytika and tonos
    {0x03C2, "\xCE\xA3"},          // final sigma
    {0x0587, "\xD4\xB5\xD5\x92"},  // Armenian ligature ech yiwn
    {0x1E96, "H\xCC\xB1"},         // h with line below
    {0x1E97, "T\xCC\x88"},         // t with diaeresis
    {0x1E98, "W\xCC\x8A"},         // w with ring above
    {0x1E99, "Y\xCC\x8A"},         // y with ring above
    {0x1E9A, "A\xCA\xBE"},         // a with right half ring
    {0x1E9B, "\xE1\xB9\xA0"},      // long s with dot above
    {0xFB00, "FF"},
    {0xFB01, "FI"},
    {0xFB02, "FL"},
    {0xFB03, "FFI"},
    {0xFB04, "FFL"},
    {0xFB05, "ST"},
    {0xFB06, "ST"},
});

const UpperSpecial* upper_special(char32_t code_point) {
  const auto found =
      std::lower_bound(kUpperSpecials.begin(), kUpperSpecials.end(), code_point,
                       [](const UpperSpecial& s, char32_t value) { return s.letter < value; });
  return found != kUpperSpecials.end() && found->letter == code_point ? &*found : nullptr;
}

// Calls visit(decoded, offset) for each character in order.
template <class Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  for (std::size_t offset = 0; offset < text.size();) {
    const DecodedChar c = decode_utf8(text, offset);
    visit(c, offset);
    offset += c.length_bytes;
  }
}

}  // namespace

DecodedChar decode_utf8(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80U) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    value = lead & 0x1FU;
    minimum = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    value = lead & 0x0FU;
    minimum = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    value = lead & 0x07U;
    minimum = 0x10000;
  } else {
    return invalid_byte();
  }
  if (text.size() - offset < length) return invalid_byte();
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[offset + i]);
    if (!is_continuation(byte)) return invalid_byte();
    value = (value << 6) | (byte & 0x3FU);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < minimum || value > 0x10FFFF || surrogate) return invalid_byte();
  return {value, length};
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const DecodedChar decoded = decode_utf8(text, pos);
  pos += decoded.length_bytes;
  // A real U+FFFD takes three bytes; one byte means the input was not UTF-8.
  if (decoded.code_point == kReplacementCharacter && decoded.length_bytes == 1) return std::nullopt;
  return decoded.code_point;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_unicode_alphanumeric(char32_t code_point) {
  const auto range =
      std::upper_bound(kAlphanumericRanges.begin(), kAlphanumericRanges.end(), code_point,
                       [](char32_t value, const CodePointRange& r) { return value < r.first; });
  return range != kAlphanumericRanges.begin() && code_point <= std::prev(range)->last;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gap_pending = false;
  for_each_char(text, [&](const DecodedChar& c, std::size_t offset) {
    if (is_unicode_white_space(c.code_point)) {
      gap_pending = !out.empty();
      return;
    }
    if (gap_pending) out.push_back(' ');
    gap_pending = false;
    out.append(text.substr(offset, c.length_bytes));
  });
  return out;
}

std::string to_unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](const DecodedChar& c, std::size_t offset) {
    if (c.code_point == U'\u0130') {
      // Capital I with dot above lowers to i and a combining dot, as in Unicode.
      out.append("i\xCC\x87");
      return;
    }
    const char32_t lower = simple_lower(c.code_point);
    if (lower == c.code_point) {
      out.append(text.substr(offset, c.length_bytes));  // invalid bytes stay as they were
    } else {
      append_utf8(out, lower);
    }
  });
  return out;
}

std::string to_unicode_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](const DecodedChar& c, std::size_t offset) {
    if (const UpperSpecial* special = upper_special(c.code_point)) {
      out.append(special->upper);
      return;
    }
    const char32_t upper = simple_upper(c.code_point);
    if (upper == c.code_point) {
      out.append(text.substr(offset, c.length_bytes));  // invalid bytes stay as they were
    } else {
      append_utf8(out, upper);
    }
  });
  return out;
}

bool holds_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool is_ascii_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trim_ascii_blanks(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for_each_char(text, [&](const DecodedChar&, std::size_t) { ++count; });
  return count;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for_each_char(
      text, [&](const DecodedChar& c, std::size_t) { units += c.code_point >= 0x10000 ? 2 : 1; });
  return units;
}

std::string_view trim_non_alphanumeric_start(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedChar c = decode_utf8(text, offset);
    if (is_unicode_alphanumeric(c.code_point)) break;
    offset += c.length_bytes;
  }
  return text.substr(offset);
}

std::string_view trim_non_alphanumeric_end(std::string_view text) {
  std::size_t kept_bytes = 0;
  for_each_char(text, [&](const DecodedChar& c, std::size_t offset) {
    if (is_unicode_alphanumeric(c.code_point)) kept_bytes = offset + c.length_bytes;
  });
  return text.substr(0, kept_bytes);
}

std::string_view trim_non_alphanumeric(std::string_view text) {
  return trim_non_alphanumeric_end(trim_non_alphanumeric_start(text));
}

std::string to_ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace tavoro::core
