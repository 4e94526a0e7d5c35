// The assistant's methods that propose, apply and read changes: bound in the
// entry, which hands them the engine's own dispatcher for their steps and reads.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_change_bindings();

}  // namespace tavoro::db
