// The services device sync's apply borrows from the domains above it, and the
// syncApply method that applies another device's change set with them, with
// wfDrain, which takes forward the workflow runs an applied set left waiting.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct SyncApplyServices;

const SyncApplyServices& sync_apply_services();

std::span<const BindingTable> sync_apply_bindings();

}  // namespace tavoro::db
