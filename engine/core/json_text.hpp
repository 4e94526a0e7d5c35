// Reading JSON text for the records read by shape (the assistant's change
// records, an extension's manifest). Numbers keep their
// kind: a whole literal that fits an unsigned 64-bit integer is unsigned, a
// negative one that fits a signed one is signed, every other number (a
// fraction, an exponent, a whole number out of both ranges, and "-0") is a
// double. Arrays and objects nest at most 127 levels, counted from the
// outermost value of the text.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/json.hpp"
#include "core/read_error.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxJsonDepth = 127;

// The value tree of the text: each object's members sorted by name, in
// ascending byte order; a name given twice keeps its last value.
ReadResult<Json> read_value_tree(std::string_view text);

// The text's value with each object's members as written, a repeated name
// kept as often as it is given: what the record readers take from text, so
// that they refuse a field given twice. Not a value tree: it is read, never
// written or searched by name.
ReadResult<Json> read_document(std::string_view text);

// The value as read_value_tree would hold it: each object's members sorted by
// name, a name given twice keeping its later value. Recurses: for a value
// nested no deeper than text may.
Json as_value_tree(const Json& value);

// Gives an error met in the document of `text` the line and column of the
// value its trail leads to (as far as the text holds that trail).
void place_in_text(std::string_view text, ReadError& error);

// Whether a value nests arrays and objects deeper than text may: a tree that
// came from elsewhere is refused with recursion_limit() before a recursive
// walk meets it. Walks the value without recursing.
bool nests_too_deep(const Json& value);
ReadError recursion_limit();

}  // namespace tavoro::core
