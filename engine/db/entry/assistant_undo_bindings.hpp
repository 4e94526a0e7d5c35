// The assistant's methods that undo, reject, review and list changes: bound in
// the entry, which hands the undo planner the engine's own dispatcher for its
// trial runs and guard reads.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_undo_bindings();

}  // namespace tavoro::db
