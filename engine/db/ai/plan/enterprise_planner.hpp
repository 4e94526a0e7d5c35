// The staff requests, dimensions and approval policies the assistant may
// propose: a request drafted for the signed-in person or cancelled, a branch,
// department or project added, and an approval policy saved for one document
// kind. A policy's threshold comes from the person (the intent checks refuse
// one that was not typed); a policy at the same kind, branch and threshold is
// replaced rather than duplicated, and the others that apply are named.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// Plans one of request.create, request.cancel, dimension.create and
// approval_policy.save (its value tree) into the context; any other op is
// OUT_OF_COVERAGE "This setup action is unavailable.".
core::Status plan_enterprise_op(PlannerContext& context, const core::Json& operation);

}  // namespace tavoro::db
