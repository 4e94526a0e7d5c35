// The change records read their JSON text with the core's reader.
#pragma once

#include "changes/read_error.hpp"
#include "core/json_text.hpp"

namespace tavoro::changes {

using core::kMaxJsonDepth;
using core::read_document;
using core::read_value_tree;

}  // namespace tavoro::changes
