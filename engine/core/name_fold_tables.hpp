// The Unicode tables that hidden names are matched by, generated at build time
// from the system's Unicode data by make_name_fold_tables.py (never typed by
// hand; the generated source names the Unicode version it was made from).
// Private to name folding.
#pragma once

#include <cstdint>
#include <span>

namespace tavoro::core::name_fold {

struct CodePointSpan {
  char32_t first;
  char32_t last;
};

// A code point and what it folds to: `length` code points of the pool from
// `offset`. A code point not listed folds to itself.
struct Folding {
  char32_t from;
  std::uint32_t offset;
  std::uint8_t length;
};

// Sorted, disjoint spans.
std::span<const CodePointSpan> mark_spans();            // general categories Mn, Mc, Me
std::span<const CodePointSpan> word_character_spans();  // Alphabetic, Nd, Nl, No; no marks
// Sorted by `from`.
std::span<const Folding> foldings();
const char32_t* folding_pool();

}  // namespace tavoro::core::name_fold
