// The purchase documents: bills (create, edit a draft, submit, pay, void) and
// purchase orders (create, submit, mark sent, receive, turn into a bill). The
// assistant makes no approval decision: submitting routes the document through
// the saved approval policy. Every purchase line reaches the engine with its
// tax class and the dated rate of the book's pack fixed.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Plans one purchase operation (its value tree, aliases resolved) into the context.
core::Status plan_purchase_op(PlannerContext& context, const core::Json& operation);

// The bill input (or, for an order, the order input) of an assistant purchase
// draft, its contact, items, accounts and tax classes checked.
core::Result<core::Json> plan_purchase_lines(PlannerContext& context, const core::Json& draft,
                                             bool is_order);

}  // namespace tavoro::db
