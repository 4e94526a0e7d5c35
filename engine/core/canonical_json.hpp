// The canonical JSON text the journal seal hashes (RFC 8785): no white space,
// members sorted by UTF-16 code units, fixed string escapes, integers in plain
// decimal and other numbers in their shortest ECMAScript form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxCanonicalItems = 100'000;
inline constexpr std::size_t kMaxCanonicalBytes = 33'554'432;

// Limits: every value at most 64 levels below the top value, at most 100,000
// elements or members per container and 33,554,432 bytes of text, else
// INVALID_INPUT "This input is too large. Split it into smaller parts.". A
// string that is not UTF-8, a number that is not finite or a binary value gives
// "Cannot encode this value as JSON"; a member name that is not UTF-8 gives
// "Cannot encode JSON key".
Result<std::string> journal_canonical_json(const Json& value);

// The same text appended to `out`, so a caller can prefix it without a copy. The
// output limit counts only the appended bytes; on failure `out` is as it was.
// A caller whose values may nest deeper (what a JSON text read elsewhere in
// the engine may hold) gives its own depth bound.
inline constexpr std::size_t kCanonicalDepthBelowTop = 64;
Status append_canonical_json(const Json& value, std::string& out,
                             std::size_t max_depth_below_top = kCanonicalDepthBelowTop);

// One string in that text (quoted, with the fixed escapes) appended to `out`,
// for writers that lay out a known record without building its JSON; false,
// with `out` as it was, when the text is not UTF-8.
bool append_canonical_string(std::string_view text, std::string& out);

// The escape of a byte below 0x20, a quotation mark or a reverse solidus, as
// every JSON writer of the engine writes it (\" \\ \b \f \n \r \t, else \u00XX).
void append_json_escape(unsigned char c, std::string& out);

}  // namespace tavoro::core
