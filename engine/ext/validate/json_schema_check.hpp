// The engine's own check of a manifest value against the committed schema:
// only the keywords that schema uses (plus oneOf and const), each mismatch a
// finding in the catalogue's words at the pointer of the offending value.
#pragma once

#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "ext/finding.hpp"

namespace tavoro::ext {

// `$ref`s resolve against `schema`, the whole document.
void check_json_schema(const core::Json& schema, const core::Json& value, std::string_view pointer,
                       std::vector<Finding>& findings);

}  // namespace tavoro::ext
