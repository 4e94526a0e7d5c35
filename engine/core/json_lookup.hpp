// Looking a member up in a JSON value that may not be an object: replies, step
// results and stored records read by name, where a missing member and a value of
// the wrong shape both mean "not there".
#pragma once

#include <string_view>

#include "core/json.hpp"

namespace tavoro::core {

// The member `name` of `value`, or null when `value` is not an object or has none.
const Json* json_member(const Json& value, std::string_view name);

// A copy of the member `name` of `value`, or JSON null when there is none.
Json json_member_or_null(const Json& value, std::string_view name);

}  // namespace tavoro::core
