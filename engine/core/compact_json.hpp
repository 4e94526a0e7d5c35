// The compact text of a JSON value, as every reply leaves the engine: no spaces,
// members in their order, text other than ASCII written as it is and bytes that
// are not UTF-8 each replaced by U+FFFD. The bytes are those of the library's
// own compact writer (dump(-1, ' ', false, replace)); this one walks the value
// once into one buffer and copies runs of plain text whole, where the library
// decodes every byte of every string through its UTF-8 automaton.
#pragma once

#include <string>

#include "core/json.hpp"

namespace tavoro::core {

std::string compact_json(const Json& value);

// Appends the text of `value` to `out`.
void append_compact_json(std::string& out, const Json& value);

}  // namespace tavoro::core
