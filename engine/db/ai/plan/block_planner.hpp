// The block operations: fixed assets and budgets, payment runs and the files
// for banks, payroll and withholding returns, stock transfers between
// locations and manual journals. Each is one engine step with its reads kept as
// preconditions and an undo through the domain's own reversal methods; a file
// once produced cannot be called back, so its change is not undoable.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Plans one block operation (its value tree, aliases resolved) into the context.
core::Status plan_block_op(PlannerContext& context, const core::Json& operation);

}  // namespace tavoro::db
