// The automatic tasks of an extension being switched on against those of the
// extensions already on; the caller leaves out the workflows a person paused.
#pragma once

#include <span>

#include "core/error.hpp"
#include "db/ext/ext.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::db {

// ORDER_AMBIGUOUS when a task of the extension shares its trigger with
// another task without orders telling them apart; TRIGGER_LOOP when tasks
// would keep starting each other through one of its tasks; LIMIT_ABOVE_BUDGET
// when with its tasks one change would start more, or deeper, than the engine
// runs (what the catalogue's operations make counts as made).
core::Status check_trigger_conflicts(const InstalledExtension& switching_on,
                                     std::span<const InstalledExtension> installed,
                                     const ext::Capabilities& catalogue);

}  // namespace tavoro::db
