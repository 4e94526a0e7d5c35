// The older direct assistant planners (aiCategorise, aiUpdateTransaction,
// aiSplitTransaction, aiCreateContact, aiUpdateContact): each stands for one
// operation and previews that operation alone, as aiPlan would, storing nothing.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPlannerOperationMismatch =
    "Use the operation registered for this planner.";
inline constexpr std::string_view kPlannerPayloadUnreadable =
    "Check the operation fields and decimal amounts.";

// The payload object may carry `op`, which must then name the method's own
// operation; the reply is the preview of that one operation.
core::Result<core::Json> plan_single_operation(BooksContext& books, const PlannerCalls& calls,
                                               std::string_view method, const core::Json& payload);

}  // namespace tavoro::db
