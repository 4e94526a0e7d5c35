// The assistant's methods that plan or run steps: bound in the entry, which
// hands them the engine's own dispatcher and the books' module switches.
#pragma once

#include <span>

#include "db/ai/plan/change_planner.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_bindings();

// The approval rules drafted from a person's words (aiApprovalRule) and
// proposed for saving (aiApprovalRuleSave).
BindingTable assistant_rule_bindings();

// What the planner calls: every step and read through dispatch, nested in the
// request; the book context's own reads through the context reads; the module
// switches as the books read them.
const PlannerCalls& assistant_planner_calls();

}  // namespace tavoro::db
