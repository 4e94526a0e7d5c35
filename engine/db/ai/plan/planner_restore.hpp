// The undo that puts an earlier state back: a step the undo runs, guarded by a
// read taken at apply, so that a record changed since is left alone.
#pragma once

#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Undoing the change runs `method` with `args`, unless `guard_method` with
// `guard_args` no longer answers what it answered right after the apply.
void push_undo_restore(PlannerContext& context, std::string_view method,
                       std::vector<core::Json> args, std::string_view guard_method,
                       std::vector<core::Json> guard_args);

}  // namespace tavoro::db
