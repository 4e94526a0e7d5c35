// Parsing JSON text into a value while refusing an object that names one member
// twice. nlohmann's DOM keeps only one of two repeated members, so the repeat is
// caught while parsing, event by event.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

// Shown when the text is not one well-formed JSON value (bad syntax, trailing
// text, ill-formed UTF-8 in a string, a number too large for a double).
inline constexpr std::string_view kNotValidJson = "This text is not valid JSON";

// The value the text holds, members in their written order. A member name
// repeated within one object gives INVALID_INPUT kCheckFields (the sentence every
// argument reader gives); text that is not JSON gives INVALID_INPUT kNotValidJson.
// Nesting depth is not limited here: the request size guard bounds it.
Result<Json> parse_json_refusing_duplicates(std::string_view text);

}  // namespace tavoro::core
