// The budgets a block's tasks meet together: a task's steps can set off other
// tasks of the block, and those others in turn. The engine skips a run deeper
// than three or past twenty under one change, so a block whose tasks can go
// past either is refused here, before it is added, rather than doing less than
// it says at run time.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ext/validate/flow/flow_parts.hpp"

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

// The changes a person can make that start this trigger's task, as keys that
// every task one such change starts shares: a call of an operation (and so the
// record it makes), a record made, moved into a state, or updated, where one
// update can change every field and so starts every task watching any of
// them. A task started by hand or by the clock starts alone.
std::vector<std::string> change_keys(const Trigger& trigger, std::span<const Op> ops,
                                     std::size_t index) {
  if (trigger.after) return {"call:" + *trigger.after};
  if (trigger.record && trigger.created == true) {
    std::vector<std::string> keys{"created:" + *trigger.record};
    for (const Op& op : ops) {
      if (op.creates == trigger.record) keys.push_back("call:" + op_ref_text(op));
    }
    return keys;
  }
  if (trigger.record && trigger.transitioned)
    return {"transitioned:" + *trigger.record + ":" + *trigger.transitioned};
  if (trigger.record && trigger.updated) return {"updated:" + *trigger.record};
  if (trigger.approval_decided || trigger.date_reached) return {trigger_identity(trigger)};
  return {"#" + std::to_string(index)};
}

struct Chain {
  std::size_t depth = 0;          // runs deep, this one included
  std::size_t runs = 0;           // runs in all, this one included
  std::vector<std::size_t> path;  // the deepest chain, from this one
};

class ChainWalk {
 public:
  ChainWalk(const Manifest& manifest, std::span<const WorkflowReach> reaches)
      : workflows_(manifest.workflows),
        reaches_(reaches),
        chains_(reaches.size()),
        walking_(reaches.size(), false) {}

  const Chain& of(std::size_t i) {
    if (chains_[i]) return *chains_[i];
    if (walking_[i]) return cycle_;
    walking_[i] = true;
    Chain chain{.depth = 1, .runs = 1, .path = {i}};
    for (std::size_t j = 0; j < workflows_.size(); ++j) {
      // A task that sets itself off has its own finding (TRIGGER_LOOP).
      if (j == i) continue;
      const std::size_t count = starts(reaches_[i], workflows_[j].trigger);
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
  const std::vector<Workflow>& workflows_;
  std::span<const WorkflowReach> reaches_;
  std::vector<std::optional<Chain>> chains_;
  std::vector<bool> walking_;
  // A task that starts, through others, itself: deeper than any budget.
  Chain cycle_{.depth = kCountCeiling, .runs = kCountCeiling, .path = {}};
};

std::string trigger_pointer(std::size_t i) {
  return "/workflows/" + std::to_string(i) + "/trigger";
}

std::string chain_names(const std::vector<Workflow>& workflows,
                        const std::vector<std::size_t>& path, std::string_view separator) {
  std::vector<std::string> names;
  for (const std::size_t k : path) names.push_back("`" + workflows[k].id + "`");
  return joined_texts(names, separator);
}

std::string depth_detail(const std::vector<Workflow>& workflows, const Chain& chain) {
  const std::string budget = ", the budget is " + std::to_string(kRunDepthBudget);
  if (chain.depth >= kCountCeiling)
    return chain_names(workflows, chain.path, " and ") + " can keep starting each other" + budget;
  return chain_names(workflows, chain.path, " starts ") + ": " + std::to_string(chain.depth) +
         " tasks deep" + budget;
}

}  // namespace

void check_chain_budgets(ValidationContext& context, std::span<const WorkflowReach> reaches) {
  const std::vector<Workflow>& workflows = context.manifest.workflows;
  ChainWalk walk(context.manifest, reaches);
  // One change starts every task listening to an event it causes: the tasks
  // it can start count together.
  std::map<std::string, std::pair<std::size_t, std::size_t>> per_change;  // first index, runs
  bool too_deep = false;
  for (std::size_t i = 0; i < workflows.size(); ++i) {
    const Chain& chain = walk.of(i);
    if (!too_deep && chain.depth > kRunDepthBudget) {
      too_deep = true;
      context.add(FindingCode::LimitAboveBudget, trigger_pointer(i),
                  depth_detail(workflows, chain));
    }
    // Tasks that keep starting each other have said so already.
    const std::size_t runs = chain.depth >= kCountCeiling ? std::size_t{0} : chain.runs;
    for (const std::string& key : change_keys(workflows[i].trigger, context.catalogue.ops, i)) {
      const auto entry = per_change.try_emplace(key, std::pair{i, std::size_t{0}}).first;
      entry->second.second = capped_add(entry->second.second, runs);
    }
  }
  // The most one change can start, told once at the first task it starts.
  std::map<std::size_t, std::size_t> most_at;
  for (const auto& [key, first_and_runs] : per_change) {
    const auto [first, runs] = first_and_runs;
    if (runs > kRunsPerChangeBudget) most_at[first] = std::max(most_at[first], runs);
  }
  for (const auto& [first, runs] : most_at) {
    context.add(
        FindingCode::LimitAboveBudget, trigger_pointer(first),
        "one change can start " +
            (runs >= kCountCeiling ? "at least " + std::to_string(runs) : std::to_string(runs)) +
            " tasks from `" + workflows[first].id + "`, the budget is " +
            std::to_string(kRunsPerChangeBudget));
  }
}

}  // namespace tavoro::ext
