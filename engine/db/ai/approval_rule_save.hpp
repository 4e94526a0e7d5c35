// Saving drafted approval rules: a ready draft becomes one proposed assistant
// change of approval_policy.save operations, which the person applies like any
// other change; a draft that asks stores nothing.
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/approval_rule_drafting.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kApprovalRulesTitle = "Save approval rules";

// The body of aiApprovalRuleSave: argument 1 the AiApprovalRuleSave object;
// the reply {rule, change}, change null when the draft asks.
core::Result<core::Json> ai_approval_rule_save_method(BooksContext& books,
                                                      const ApprovalRuleBooks& reads,
                                                      const PlannerCalls& calls,
                                                      std::span<const core::Json> args);

}  // namespace tavoro::db
