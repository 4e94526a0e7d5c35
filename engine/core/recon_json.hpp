// The compact JSON text of the reconciliation layer: what its event details
// and hashed arrays are written as, byte for byte the same on every device. No
// white space; object members in ascending byte order of their names at every
// level; integers in plain decimal; strings escape only the quotation mark, the
// reverse solidus and the control characters below U+0020, and keep every other
// character (solidus, DEL, all of non-ASCII) as its UTF-8 bytes.
//
// Unlike the journal seal's canonical text, members are ordered by bytes rather
// than by UTF-16 units, so the two can differ for names beyond U+FFFF.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

// A value nested more than 64 levels below the top is INVALID_INPUT "This input
// is too large. Split it into smaller parts."; a string or member name that is
// not UTF-8, a number that is not finite or a binary value is INVALID_INPUT
// "Cannot encode this value as JSON". Whole floating numbers within the safe
// range are written as integers; other finite ones in their shortest
// ECMAScript form.
Result<std::string> recon_json_text(const Json& value);

// The same text appended to `out`; on failure `out` is as it was.
Status append_recon_json(const Json& value, std::string& out);

// One quoted string in that form appended to `out`, for writers that lay out a
// record in its declared member order; false, with `out` as it was, when the
// text is not UTF-8.
bool append_recon_json_string(std::string_view text, std::string& out);

}  // namespace tavoro::core
