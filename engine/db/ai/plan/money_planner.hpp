// The money operations: record, correct, void and split simple transactions,
// pair two statement lines as a transfer, and categorise entries or statement
// lines. A posted transaction is never edited in place: a change of its money is
// a recorded reversal and a new entry, a change of category a recategorisation.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Plans one money operation (its value tree, aliases resolved) into the context.
core::Status plan_money_op(PlannerContext& context, const core::Json& operation);

}  // namespace tavoro::db
