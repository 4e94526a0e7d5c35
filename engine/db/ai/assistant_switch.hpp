// The book's switch of the assistant (the meta key ai.enabled): read by
// aiEnabled, which answers even while the assistant is off, and set by a
// person with the settings grant through aiEnabledSave.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable ai_switch_bindings();

}  // namespace tavoro::db
