// The JSON value type at every engine boundary. Headers include only the forward
// declarations (unless they need the complete type: a JSON member, or inline code
// that reads a value); sources that build or read JSON include <nlohmann/json.hpp>.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace tavoro::core {
using Json = nlohmann::ordered_json;
}  // namespace tavoro::core
