// The JSON value type at every engine boundary. Headers include only the forward
// declarations; sources that build or read JSON include <nlohmann/json.hpp>.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace tavoro::core {
using Json = nlohmann::ordered_json;
}  // namespace tavoro::core
