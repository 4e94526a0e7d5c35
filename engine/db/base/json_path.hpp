// Reading a value inside a method's reply by a dotted path of member names.
#pragma once

#include <string_view>

#include "core/json.hpp"

namespace tavoro::db {

// The value at `path` ("input.lines"): each piece between dots names a member of
// the current object. nullptr as soon as a member is missing or the current
// value is not an object; an empty path gives the value itself.
const core::Json* value_at_path(const core::Json& value, std::string_view path);

}  // namespace tavoro::db
