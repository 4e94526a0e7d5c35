/*
 * Appends a Restore entry to the plan's undo list: the step to run and the guard read that goes
 * with it, both with arguments in plan_value_tree form so that member order makes no difference.
 */
#include "db/ai/plan/planner_restore.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "changes/plan_record.hpp"
#include "db/ai/plan/planner_lookups.hpp"

namespace tavoro::db {

void push_undo_restore(PlannerContext& context, std::string_view method,
                       std::vector<core::Json> args, std::string_view guard_method,
                       std::vector<core::Json> guard_args) {
  for (core::Json& arg : args) arg = plan_value_tree(std::move(arg));
  for (core::Json& arg : guard_args) arg = plan_value_tree(std::move(arg));
  context.plan.undo.push_back({changes::Undo::Restore{
      {std::string(method), std::move(args)}, std::string(guard_method), std::move(guard_args)}});
}

}  // namespace tavoro::db
