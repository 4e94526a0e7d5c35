// The page writes module arguments in a strict JSON form that keeps what plain
// JSON loses: a number that is not a safe integer (or is -0) travels as the text
// NUL, "f" and the hexadecimal bits of its IEEE 754 double, and a text that
// begins with NUL travels with one more NUL in front. This undoes both.
#pragma once

#include "core/json.hpp"

namespace tavoro::wasm {

// Rewrites the strict forms throughout the value, in place. Callers bound its
// depth first. A NUL-led text in no strict form is left as it is.
void decode_strict_form(core::Json& value);

}  // namespace tavoro::wasm
