// The JSON value type at every engine boundary. Headers include only the forward
// declarations (unless they need the complete type: a JSON member, or inline code
// that reads a value); sources that build or read JSON include <nlohmann/json.hpp>.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace tavoro::core {
using Json = nlohmann::ordered_json;

// The value `text` holds, or a discarded value (`is_discarded()`) when it is not
// JSON. Every parse goes through here rather than `Json::parse`, whose parser,
// lexer and builder are compiled once for all (json_instances.hpp says why).
Json parse_json(std::string_view text);
}  // namespace tavoro::core
