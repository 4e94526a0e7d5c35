// The five older assistant methods that each plan one operation
// (aiCategorise, aiUpdateTransaction, aiSplitTransaction, aiCreateContact,
// aiUpdateContact): the operation planned and previewed as aiPlan plans a list
// of one, nothing stored.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// OUT_OF_COVERAGE "This planner is not available." for any other method;
// INVALID_INPUT "Use the operation registered for this planner." when the
// argument's `op` is not the method's operation, and "Check the operation
// fields and decimal amounts." when it does not read as that operation.
core::Result<core::Json> plan_single_operation(BooksContext& books, const PlannerCalls& calls,
                                               std::string_view method, const core::Json& argument);

}  // namespace tavoro::db
