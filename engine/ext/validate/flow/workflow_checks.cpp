/*
 * Runs the whole flow check: state machines, then each workflow, then rules that span workflows.
 * For one workflow the trigger comes first because its record and approval seed the StepContext;
 * the steps fill that context with counts and reach, and the limit and loop checks read them
 * afterwards. The reach is then handed on to the check of chains between workflows. The small
 * helpers below, such as check_condition and own_record_type, are shared with the step checks.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ext/validate/flow/flow_parts.hpp"

namespace tavoro::ext {
namespace {

// What the engine lets one run do at most.
constexpr std::uint32_t kRunStepBudget = 20;
// These bounds apply to the limits a workflow declares; its counted steps are compared with the
// declared limits instead.
constexpr std::uint32_t kRunPostingBudget = 20;
constexpr std::uint32_t kRunNoticeBudget = 10;

void check_limits(ValidationContext& context, const Workflow& workflow, const StepContext& steps,
                  const std::string& pointer) {
  if (!workflow.limits) {
    context.add(FindingCode::CapMissing, pointer, workflow.id);
    return;
  }
  const WorkflowLimits& limits = *workflow.limits;
  // Only notify may be left out, and it then takes the full budget: a workflow with 11 notices and
  // no notify limit is reported against 10.
  const std::uint32_t notify = limits.notify.value_or(kRunNoticeBudget);
  // Serves both comparisons, limit against budget and count against limit; equal values pass. With
  // a steps limit of 25 and 22 steps, only the first reports, since 25 is above 20 and 22 is not
  // above 25.
  const auto above = [&](std::string_view key, std::uint64_t value, std::uint64_t bound,
                         const std::string& detail) {
    if (value > bound)
      context.add(FindingCode::LimitAboveBudget, pointer + "/" + std::string(key), detail);
  };
  const auto text = [](std::uint64_t n) { return std::to_string(n); };
  above("steps", limits.steps, kRunStepBudget,
        "steps " + text(limits.steps) + " is above the budget of " + text(kRunStepBudget));
  above("postings", limits.postings, kRunPostingBudget,
        "postings " + text(limits.postings) + " is above the budget of " + text(kRunPostingBudget));
  above("notify", notify, kRunNoticeBudget,
        "notify " + text(notify) + " is above the budget of " + text(kRunNoticeBudget));
  // The counts cover both sides of each branch, so a workflow needs room for all its written
  // steps, even those that cannot happen in the same run.
  above("steps", steps.steps, limits.steps,
        "the workflow has " + text(steps.steps) + " steps, its limit says " + text(limits.steps));
  above("postings", steps.postings, limits.postings,
        "the workflow posts " + text(steps.postings) + " documents, its limit says " +
            text(limits.postings));
  above("notify", steps.notices, notify,
        "the workflow sends " + text(steps.notices) + " notices, its limit says " + text(notify));
  if (!is_money_string(limits.value)) {
    context.add(FindingCode::TypeMismatch, pointer + "/value",
                "`" + limits.value + "` is not a money string");
  }
}

// Whether a run, on either side of each branch, causes the event its own
// trigger listens to.
bool reaches_own_trigger(const Trigger& trigger, const TriggerScope& scope,
                         const WorkflowReach& reach) {
  // A side is a full reach of its own, so the recursion also covers branches nested inside it.
  const auto any_side = [&](const std::vector<WorkflowReach>& sides) {
    return std::ranges::any_of(sides, [&](const WorkflowReach& side) {
      return reaches_own_trigger(trigger, scope, side);
    });
  };
  if (any_side(reach.then_sides) || any_side(reach.else_sides)) return true;
  if (trigger.after) {
    return std::ranges::find(reach.called_ops, *trigger.after) != reach.called_ops.end();
  }
  // Schedules, manual triggers and unresolved records end here, as no step effect is matched to
  // them.
  if (!trigger.record || !scope.record) return false;
  const auto did = [&](const std::string& effect) {
    // Type and event must both match, so creating a record of another type is no loop.
    return std::ranges::find(reach.effects, std::pair{scope.record->type, effect}) !=
           reach.effects.end();
  };
  if (trigger.created == true && did("created")) return true;
  if (trigger.transitioned && did("transitioned:" + *trigger.transitioned)) return true;
  if (!trigger.updated) return false;
  // Each update is tested alone, with the same rule for watched fields that update_starts defines.
  // A dateReached trigger does not get this far, since its updated is absent.
  return std::ranges::any_of(reach.updates, [&](const RecordUpdate& update) {
    return update.type == scope.record->type && update_starts(*trigger.updated, update);
  });
}

WorkflowReach check_workflow(ValidationContext& context, const Workflow& workflow,
                             const std::string& pointer) {
  const std::string trigger_pointer = pointer + "/trigger";
  const TriggerScope scope = check_trigger(context, workflow.trigger, trigger_pointer);
  StepContext steps = new_step_context(context, scope.record, scope.approved);
  // Checked before the steps, while no step output is stored yet, so the condition has only the
  // trigger to draw on.
  if (workflow.when) check_condition(steps, *workflow.when, pointer + "/when");
  check_steps(steps, workflow.steps, pointer + "/steps");
  check_limits(context, workflow, steps, pointer + "/limits");
  if (reaches_own_trigger(workflow.trigger, scope, steps.reach)) {
    context.add(FindingCode::TriggerLoop, trigger_pointer, workflow.id);
  }
  // The move is written out because a member of a local is not moved on return by itself.
  return std::move(steps.reach);
}

// Workflows listening on the same trigger run in their `order`, which must
// tell each from the others.
void check_shared_triggers(ValidationContext& context) {
  const auto& workflows = context.manifest.workflows;
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < workflows.size(); ++i) {
    // Indexes are added in rising order, so within a group an earlier member also comes earlier in
    // the manifest.
    groups[trigger_identity(workflows[i].trigger)].push_back(i);
  }
  for (const auto& [identity, members] : groups) {
    if (members.size() < 2) continue;
    std::vector<std::string> ids;
    for (const std::size_t i : members) ids.push_back(workflows[i].id);
    const std::string detail = joined_texts(ids, ", ");
    for (std::size_t k = 0; k < members.size(); ++k) {
      const Workflow& workflow = workflows[members[k]];
      // Only earlier members are compared, so the first workflow with a given order is not
      // reported. Orders 1, 2, 1 and none give findings for the third and the fourth, each listing
      // the ids of the whole group.
      const bool repeated =
          workflow.order &&
          std::any_of(
              members.begin(), members.begin() + static_cast<std::ptrdiff_t>(k),
              [&](std::size_t earlier) { return workflows[earlier].order == workflow.order; });
      if (!workflow.order || repeated) {
        context.add(FindingCode::OrderAmbiguous,
                    "/workflows/" + std::to_string(members[k]) + "/order", detail);
      }
    }
  }
}

}  // namespace

// The separator goes only between texts: a and b with ", " give "a, b", and an empty list gives an
// empty string.
std::string joined_texts(std::span<const std::string> texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

// Ownership goes by address, not by name: the pointer must lie inside the manifest's own array. A
// copy of a record type, or one found among the trigger targets, does not count, so callers must
// pass the pointer they looked up.
bool own_record_type(const Manifest& manifest, const RecordType* record) {
  const auto& records = manifest.records;
  return record && !records.empty() && record >= records.data() &&
         record < records.data() + records.size();
}

// Built anew for each workflow, so outputs, reach and counts of one do not carry over to the next.
StepContext new_step_context(ValidationContext& validation, const RecordType* trigger_record,
                             bool approved_trigger) {
  return StepContext{
      .validation = validation,
      .expr = ExprContext{.manifest = validation.manifest,
                          .catalogue = validation.catalogue,
                          .findings = validation.findings,
                          .record = trigger_record,
                          .steps = {},
                          .lookups = 0},
      .approved_trigger = approved_trigger,
      .reach = {},
      .steps = 0,
      .postings = 0,
      .notices = 0,
  };
}

// Used for a workflow's `when` and for a branch's `if`. The rounding check comes before the type
// check and does not stop it, so one condition can get both findings.
void check_condition(StepContext& context, const core::Json& condition, std::string_view pointer) {
  const TypedExpr typed = type_expression(context.expr, condition, pointer);
  check_rounded(context.expr.findings, typed, pointer);
  if (!type_accepts(ExprType::of(ExprTypeKind::Boolean), typed.type)) {
    context.validation.add(FindingCode::ExprType, std::string(pointer),
                           "a condition must be boolean, not " + type_text(typed.type));
  }
}

std::vector<WorkflowReach> check_workflows(ValidationContext& context) {
  const auto& workflows = context.manifest.workflows;
  std::vector<WorkflowReach> reaches;
  for (std::size_t i = 0; i < workflows.size(); ++i) {
    // A workflow with findings still adds its reach, so the index in the result stays that of the
    // workflow in the manifest.
    reaches.push_back(check_workflow(context, workflows[i], "/workflows/" + std::to_string(i)));
  }
  return reaches;
}

void check_flow(ValidationContext& context) {
  check_state_machines(context);
  const std::vector<WorkflowReach> reaches = check_workflows(context);
  check_shared_triggers(context);
  // Must follow check_workflows, whose reaches it takes.
  check_chain_budgets(context, reaches);
}

}  // namespace tavoro::ext
