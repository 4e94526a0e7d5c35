// The setup operations: contacts, categorisation rules, repeating invoices and
// stock movements. A new contact is checked against the names already in the
// book (shown, not refused); a contact edit sends the whole contact and keeps
// the old one for undo; a stock movement is dated today in the book's zone and
// an oversell needs approval.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Plans one setup operation (its value tree, aliases resolved) into the context.
core::Status plan_setup_op(PlannerContext& context, const core::Json& operation);

}  // namespace tavoro::db
