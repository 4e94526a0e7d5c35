// Parsing JSON text into a value while refusing an object that names one member
// twice. nlohmann's DOM keeps only one of two repeated members, so the repeat is
// caught while parsing, event by event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

// Shown when the text is not one well-formed JSON value (bad syntax, trailing
// text, ill-formed UTF-8 in a string, a number too large for a double).
inline constexpr std::string_view kNotValidJson = "This text is not valid JSON";

// What a parse may build before it stops. Both are checked as the text is read,
// so a value too deep or too large is never built (nor copied, nor freed) whole:
// an unbounded depth would let a few kilobytes of brackets exhaust the stack of
// whatever walks the value afterwards.
struct JsonBounds {
  std::size_t max_depth = 512;  // arrays and objects open at once
  std::uint64_t max_values = std::numeric_limits<std::uint64_t>::max();
  std::string_view refusal = kInputTooLarge;  // the sentence a value past either gets
  // The items of an array that is the value of a member of this name (when
  // one is given) are counted apart from the values, up to their own bound:
  // a file's bytes are many items but no deep or wide structure.
  std::string_view byte_array_member = {};
  std::uint64_t max_byte_items = 0;
};

// The value the text holds, members in their written order. A member name
// repeated within one object gives INVALID_INPUT kCheckFields (the sentence every
// argument reader gives); text that is not JSON gives INVALID_INPUT kNotValidJson;
// a value past the bounds gives INVALID_INPUT with the bounds' refusal.
Result<Json> parse_json_refusing_duplicates(std::string_view text, const JsonBounds& bounds = {});

}  // namespace tavoro::core
