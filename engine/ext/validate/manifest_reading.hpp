// The text of a manifest as the one JSON object it must hold, or the one
// finding that says why it does not: too large, not strict JSON (nested past
// what JSON text may nest included), or not an object.
#pragma once

#include <expected>
#include <string_view>

#include "core/json.hpp"
#include "ext/finding.hpp"
#include "ext/validate/validate.hpp"

namespace tavoro::ext {

std::expected<core::Json, Finding> read_manifest_json(std::string_view text);

}  // namespace tavoro::ext
