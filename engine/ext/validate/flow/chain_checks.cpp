// The budgets a block's tasks meet together: a task's steps can set off other
// tasks of the block, and those others in turn. The engine skips a run deeper
// than three or past twenty under one change, so a block whose tasks can go
// past either is refused here, before it is added, rather than doing less than
// it says at run time; and when it is switched on, the same walk runs over the
// tasks of every block switched on, which one change starts together.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ext/validate/flow/flow_parts.hpp"
#include "ext/validate/task_chains.hpp"

namespace tavoro::ext {
namespace {

// Past the budgets the exact figure no longer matters; a cycle counts as past.
constexpr std::size_t kCountCeiling = 1000;

std::size_t capped_add(std::size_t a, std::size_t b) {
  return std::min(a + b, kCountCeiling);
}

std::size_t capped_times(std::size_t a, std::size_t b) {
  return a != 0 && b > kCountCeiling / a ? kCountCeiling : std::min(a * b, kCountCeiling);
}

// How many runs of `listener` one run of a workflow with `reach` can start:
// one per step that causes the event it listens to (an update once, however
// many of its watched fields it writes), and of each branch the side that
// starts more. A call of an operation that makes a record is an event of that
// record as much as of the call.
std::size_t starts(const WorkflowReach& reach, const Trigger& listener) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < reach.then_sides.size(); ++k) {
    count = capped_add(count, std::max(starts(reach.then_sides[k], listener),
                                       starts(reach.else_sides[k], listener)));
  }
  if (listener.after) {
    return capped_add(
        count, static_cast<std::size_t>(std::ranges::count(reach.called_ops, *listener.after)));
  }
  if (!listener.record) return count;
  const auto caused = [&](const std::string& effect) {
    return static_cast<std::size_t>(
        std::ranges::count(reach.effects, std::pair{*listener.record, effect}));
  };
  if (listener.created == true) return capped_add(count, caused("created"));
  if (listener.transitioned)
    return capped_add(count, caused("transitioned:" + *listener.transitioned));
  if (!listener.updated) return count;
  return capped_add(
      count, static_cast<std::size_t>(std::ranges::count_if(reach.updates, [&](const auto& update) {
        return update.type == *listener.record && update_starts(*listener.updated, update);
      })));
}

// The write an approval decision of `status` on a record of `type` makes: it
// starts the tasks waiting for the decision and those waiting for the state
// the approvals' transition leads to, together.
std::string decision_key(std::string_view type, std::string_view status) {
  return "decided:" + std::string(type) + ":" + std::string(status);
}

// The decisions whose transition moves a record of the trigger's type into
// the state it listens for: a rejection is the approvals' transition that
// asks for a note.
void add_decision_keys(const Trigger& trigger, const Manifest& manifest,
                       std::vector<std::string>& keys) {
  const RecordType* type = find_record_type(manifest.records, *trigger.record);
  if (type == nullptr || !type->states || !type->approval) return;
  for (const Transition& transition : type->states->transitions) {
    if (transition.by != TransitionBy::Approvals || transition.to != *trigger.transitioned)
      continue;
    keys.push_back(decision_key(type->type, transition.note ? "rejected" : "approved"));
  }
}

// The changes a person can make that start this trigger's task, as keys that
// every task one such change starts shares: a call of an operation (and so the
// record it makes), a record made, moved into a state, or updated, where one
// update can change every field and so starts every task watching any of
// them, and an approval decision with the move it makes. A task started by
// hand or by the clock starts alone.
std::vector<std::string> change_keys(const Trigger& trigger, const Manifest& manifest,
                                     std::span<const Op> ops, std::size_t index) {
  if (trigger.after) return {"call:" + *trigger.after};
  if (trigger.record && trigger.created == true) {
    std::vector<std::string> keys{"created:" + *trigger.record};
    for (const Op& op : ops) {
      if (op.creates == trigger.record) keys.push_back("call:" + op_ref_text(op));
    }
    return keys;
  }
  if (trigger.record && trigger.transitioned) {
    std::vector<std::string> keys{"transitioned:" + *trigger.record + ":" + *trigger.transitioned};
    add_decision_keys(trigger, manifest, keys);
    return keys;
  }
  if (trigger.record && trigger.updated) return {"updated:" + *trigger.record};
  if (trigger.approval_decided) {
    if (trigger.status) return {decision_key(*trigger.approval_decided, *trigger.status)};
    return {decision_key(*trigger.approval_decided, "approved"),
            decision_key(*trigger.approval_decided, "rejected")};
  }
  if (trigger.date_reached) return {trigger_identity(trigger)};
  return {"#" + std::to_string(index)};
}

struct Chain {
  std::size_t depth = 0;          // runs deep, this one included
  std::size_t runs = 0;           // runs in all, this one included
  std::vector<std::size_t> path;  // the deepest chain, from this one
};

// One task of the blocks counted together: its workflow, what its steps can
// set off, and the changes a person makes that start it.
struct ChainTask {
  const Workflow* workflow = nullptr;
  const WorkflowReach* reach = nullptr;
  std::vector<std::string> keys;
};

void add_chain_tasks(std::vector<ChainTask>& tasks, const Manifest& manifest,
                     std::span<const WorkflowReach> reaches, std::span<const Op> ops) {
  for (std::size_t i = 0; i < manifest.workflows.size(); ++i) {
    const Workflow& workflow = manifest.workflows[i];
    tasks.push_back({.workflow = &workflow,
                     .reach = &reaches[i],
                     .keys = change_keys(workflow.trigger, manifest, ops, tasks.size())});
  }
}

class ChainWalk {
 public:
  explicit ChainWalk(std::span<const ChainTask> tasks)
      : tasks_(tasks), chains_(tasks.size()), walking_(tasks.size(), false) {}

  const Chain& of(std::size_t i) {
    if (chains_[i]) return *chains_[i];
    if (walking_[i]) return cycle_;
    walking_[i] = true;
    Chain chain{.depth = 1, .runs = 1, .path = {i}};
    for (std::size_t j = 0; j < tasks_.size(); ++j) {
      // A task that sets itself off has its own finding (TRIGGER_LOOP).
      if (j == i) continue;
      const std::size_t count = starts(*tasks_[i].reach, tasks_[j].workflow->trigger);
      if (count == 0) continue;
      const Chain& next = of(j);
      chain.runs = capped_add(chain.runs, capped_times(count, next.runs));
      if (next.depth + 1 > chain.depth) {
        chain.depth = std::min(next.depth + 1, kCountCeiling);
        chain.path = {i};
        chain.path.insert(chain.path.end(), next.path.begin(), next.path.end());
      }
    }
    walking_[i] = false;
    chains_[i] = std::move(chain);
    return *chains_[i];
  }

 private:
  std::span<const ChainTask> tasks_;
  std::vector<std::optional<Chain>> chains_;
  std::vector<bool> walking_;
  // A task that starts, through others, itself: deeper than any budget.
  Chain cycle_{.depth = kCountCeiling, .runs = kCountCeiling, .path = {}};
};

struct ChangeRuns {
  std::size_t first = 0;  // the first task the change starts
  std::size_t runs = 0;
};

// How deep each task's chain goes, and how many runs each change starts: one
// change starts every task listening to an event it causes, so the tasks it
// can start count together.
struct ChainMeasure {
  std::vector<Chain> chains;
  std::map<std::string, ChangeRuns> per_change;
};

ChainMeasure measure_chains(std::span<const ChainTask> tasks) {
  ChainWalk walk(tasks);
  ChainMeasure measure;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const Chain& chain = walk.of(i);
    measure.chains.push_back(chain);
    // Tasks that keep starting each other have said so already.
    const std::size_t runs = chain.depth >= kCountCeiling ? std::size_t{0} : chain.runs;
    for (const std::string& key : tasks[i].keys) {
      ChangeRuns& change =
          measure.per_change.try_emplace(key, ChangeRuns{.first = i}).first->second;
      change.runs = capped_add(change.runs, runs);
    }
  }
  return measure;
}

std::string trigger_pointer(std::size_t i) {
  return "/workflows/" + std::to_string(i) + "/trigger";
}

std::string chain_names(std::span<const ChainTask> tasks, const std::vector<std::size_t>& path,
                        std::string_view separator) {
  std::vector<std::string> names;
  for (const std::size_t k : path) names.push_back("`" + tasks[k].workflow->id + "`");
  return joined_texts(names, separator);
}

std::string depth_detail(std::span<const ChainTask> tasks, const Chain& chain) {
  const std::string budget = ", the budget is " + std::to_string(kRunDepthBudget);
  if (chain.depth >= kCountCeiling)
    return chain_names(tasks, chain.path, " and ") + " can keep starting each other" + budget;
  return chain_names(tasks, chain.path, " starts ") + ": " + std::to_string(chain.depth) +
         " tasks deep" + budget;
}

std::vector<WorkflowReach> reaches_of(const Manifest& manifest, const Capabilities& catalogue) {
  const core::Json no_value;
  const ValidateOptions options;
  const std::optional<std::vector<GoldenTest>> no_tests;
  ValidationContext scratch{.findings = {},
                            .manifest = manifest,
                            .value = no_value,
                            .catalogue = catalogue,
                            .options = options,
                            .tests = no_tests,
                            .trigger_targets = trigger_target_types(catalogue),
                            .text_bytes = 0};
  return check_workflows(scratch);
}

bool within(std::size_t count, std::size_t budget) {
  return count <= budget;
}

}  // namespace

void check_chain_budgets(ValidationContext& context, std::span<const WorkflowReach> reaches) {
  std::vector<ChainTask> tasks;
  add_chain_tasks(tasks, context.manifest, reaches, context.catalogue.ops);
  const ChainMeasure measure = measure_chains(tasks);
  const auto too_deep = std::ranges::find_if(
      measure.chains, [](const Chain& chain) { return chain.depth > kRunDepthBudget; });
  if (too_deep != measure.chains.end()) {
    const auto at = static_cast<std::size_t>(too_deep - measure.chains.begin());
    context.add(FindingCode::LimitAboveBudget, trigger_pointer(at), depth_detail(tasks, *too_deep));
  }
  // The most one change can start, told once at the first task it starts.
  std::map<std::size_t, std::size_t> most_at;
  for (const auto& [key, change] : measure.per_change) {
    if (!within(change.runs, kRunsPerChangeBudget))
      most_at[change.first] = std::max(most_at[change.first], change.runs);
  }
  const std::vector<Workflow>& workflows = context.manifest.workflows;
  for (const auto& [first, runs] : most_at) {
    context.add(
        FindingCode::LimitAboveBudget, trigger_pointer(first),
        "one change can start " +
            (runs >= kCountCeiling ? "at least " + std::to_string(runs) : std::to_string(runs)) +
            " tasks from `" + workflows[first].id + "`, the budget is " +
            std::to_string(kRunsPerChangeBudget));
  }
}

std::optional<ChainBudget> chain_budget_passed_with(const Manifest& switching_on,
                                                    std::span<const Manifest> others,
                                                    const Capabilities& catalogue) {
  std::vector<std::vector<WorkflowReach>> reaches;
  reaches.reserve(others.size() + 1);  // the tasks point into them
  std::vector<ChainTask> tasks;
  for (const Manifest& other : others) {
    reaches.push_back(reaches_of(other, catalogue));
    add_chain_tasks(tasks, other, reaches.back(), catalogue.ops);
  }
  const std::size_t before_count = tasks.size();
  const ChainMeasure before = measure_chains(tasks);
  reaches.push_back(reaches_of(switching_on, catalogue));
  add_chain_tasks(tasks, switching_on, reaches.back(), catalogue.ops);
  const ChainMeasure after = measure_chains(tasks);
  // What the others already passed is not this block's to answer for: only a
  // chain or a change that goes past a budget, or further past it, because of
  // this block refuses it.
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const std::size_t depth = after.chains[i].depth;
    if (within(depth, kRunDepthBudget)) continue;
    if (i >= before_count || depth > before.chains[i].depth) return ChainBudget::Depth;
  }
  for (const auto& [key, change] : after.per_change) {
    if (within(change.runs, kRunsPerChangeBudget)) continue;
    const auto earlier = before.per_change.find(key);
    if (earlier == before.per_change.end() || change.runs > earlier->second.runs)
      return ChainBudget::RunsPerChange;
  }
  return std::nullopt;
}

}  // namespace tavoro::ext
