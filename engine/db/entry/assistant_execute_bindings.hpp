// The assistant's tool calls (aiExecute), run as the assistant through the
// engine's own entry, and the older direct planners that preview one operation.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_execute_bindings();

}  // namespace tavoro::db
