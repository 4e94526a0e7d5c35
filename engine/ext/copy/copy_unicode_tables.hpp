// The Unicode properties copy term matching rests on, as tables generated at
// build time from the system's Unicode data by make_copy_tables.py (never typed
// by hand, so a new Unicode version is a rebuild; the generated source names
// the version it was made from). Private to copy matching.
#pragma once

#include <cstdint>
#include <span>

namespace tavoro::ext::copy_unicode {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// A code point's full default lower-case mapping, one to three code points.
struct LowerMapping {
  char32_t from;
  char32_t to[3];
  std::uint8_t length;
};

// Sorted, disjoint ranges.
std::span<const CodePointRange> word_character_ranges();  // Alphabetic, Nd, Nl, No
std::span<const CodePointRange> cased_ranges();
std::span<const CodePointRange> case_ignorable_ranges();
// Sorted by `from`; a code point not listed lower-cases to itself.
std::span<const LowerMapping> lower_mappings();

}  // namespace tavoro::ext::copy_unicode
