// Whether switching an extension on would make automatic tasks collide with
// those already on: two tasks starting on the same event need orders that
// tell them apart, no chain of tasks may start itself again, and the tasks
// of all of them together stay within what the engine runs for one change.
#include "db/ext/install/trigger_conflicts.hpp"

#include <algorithm>
#include <functional>

#include "ext/expr/trigger_key.hpp"
#include "ext/validate/task_chains.hpp"

namespace tavoro::db {
namespace {

struct TaskNode {
  const ext::Workflow* workflow = nullptr;
  const ext::Manifest* manifest = nullptr;
  bool switching_on = false;  // of the extension being switched on
  std::optional<ext::TriggerKey> key;
  std::vector<ext::TriggerKey> causes;  // the events its steps can start
};

ext::TriggerKey cause_key(ext::TriggerKind kind, std::string subject,
                          std::optional<std::string> detail = std::nullopt,
                          std::vector<std::string> fields = {}) {
  ext::TriggerKey key;
  key.kind = kind;
  key.subject = std::move(subject);
  key.detail = std::move(detail);
  key.fields = std::move(fields);
  return key;
}

const ext::RecordType* record_type_named(const ext::Manifest& manifest, std::string_view type) {
  const auto found = std::ranges::find(manifest.records, type, &ext::RecordType::type);
  return found == manifest.records.end() ? nullptr : &*found;
}

void add_updates(std::vector<ext::TriggerKey>& causes, const std::string& type,
                 const ext::JsonMap& fields) {
  for (const auto& [key, value] : fields)
    causes.push_back(cause_key(ext::TriggerKind::RecordUpdated, type, std::nullopt, {key}));
}

// A step acts on the task's own record when it names `$record`; the record a
// step made earlier is not followed.
void collect_causes(const ext::Manifest& manifest, const ext::RecordType* own,
                    std::span<const ext::Step> steps, std::vector<ext::TriggerKey>& causes) {
  for (const ext::Step& step : steps) {
    if (step.call) causes.push_back(cause_key(ext::TriggerKind::After, *step.call));
    if (step.create)
      causes.push_back(cause_key(ext::TriggerKind::RecordCreated, step.create->record));
    if (step.transition && own && step.transition->record == "$record" && own->states) {
      const auto& transitions = own->states->transitions;
      const auto moved =
          std::ranges::find(transitions, step.transition->action, &ext::Transition::action);
      if (moved != transitions.end())
        causes.push_back(cause_key(ext::TriggerKind::RecordTransitioned, own->type, moved->to));
      if (step.transition->set) add_updates(causes, own->type, *step.transition->set);
    }
    if (step.set && own && step.set->record == "$record")
      add_updates(causes, own->type, step.set->fields);
    // A submission is the move into the state its approval's submit step leads to.
    if (step.submit && own && step.submit->record == "$record" && own->states && own->approval) {
      const auto& transitions = own->states->transitions;
      const auto sent =
          std::ranges::find(transitions, own->approval->submit_action, &ext::Transition::action);
      if (sent != transitions.end())
        causes.push_back(cause_key(ext::TriggerKind::RecordTransitioned, own->type, sent->to));
    }
    if (step.branch) {
      collect_causes(manifest, own, step.branch->then_steps, causes);
      collect_causes(manifest, own, step.branch->else_steps, causes);
    }
  }
}

// An update of any of the fields a task listens to starts it.
bool starts(const ext::TriggerKey& cause, const ext::TriggerKey& trigger) {
  if (cause.kind != trigger.kind || cause.subject != trigger.subject) return false;
  if (cause.kind == ext::TriggerKind::RecordUpdated)
    return std::ranges::any_of(cause.fields, [&trigger](const std::string& field) {
      return std::ranges::find(trigger.fields, field) != trigger.fields.end();
    });
  return cause.detail == trigger.detail;
}

void add_tasks(std::vector<TaskNode>& nodes, const ext::Manifest& manifest, bool switching_on) {
  for (const ext::Workflow& workflow : manifest.workflows) {
    TaskNode node{.workflow = &workflow,
                  .manifest = &manifest,
                  .switching_on = switching_on,
                  .key = ext::trigger_key_of(workflow.trigger),
                  .causes = {}};
    const ext::RecordType* own =
        workflow.trigger.record ? record_type_named(manifest, *workflow.trigger.record) : nullptr;
    collect_causes(manifest, own, workflow.steps, node.causes);
    nodes.push_back(std::move(node));
  }
}

bool orders_tell_apart(const ext::Workflow& a, const ext::Workflow& b) {
  return a.order && b.order && *a.order != *b.order;
}

bool shares_an_ambiguous_trigger(const std::vector<TaskNode>& nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      const TaskNode& a = nodes[i];
      const TaskNode& b = nodes[j];
      if (!(a.switching_on || b.switching_on) || !a.key || a.key != b.key) continue;
      if (!orders_tell_apart(*a.workflow, *b.workflow)) return true;
    }
  }
  return false;
}

// A cycle of "one's steps start the other" that passes through a task being
// switched on.
bool loops_through_new_task(const std::vector<TaskNode>& nodes) {
  const std::size_t count = nodes.size();
  std::vector<std::vector<std::size_t>> next(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (!nodes[j].key) continue;
      const bool linked = std::ranges::any_of(nodes[i].causes, [&](const ext::TriggerKey& cause) {
        return starts(cause, *nodes[j].key);
      });
      if (linked) next[i].push_back(j);
    }
  }
  for (std::size_t start = 0; start < count; ++start) {
    if (!nodes[start].switching_on) continue;
    std::vector<bool> seen(count, false);
    std::vector<std::size_t> open = next[start];
    while (!open.empty()) {
      const std::size_t at = open.back();
      open.pop_back();
      if (at == start) return true;
      if (seen[at]) continue;
      seen[at] = true;
      open.insert(open.end(), next[at].begin(), next[at].end());
    }
  }
  return false;
}

}  // namespace

core::Status check_trigger_conflicts(const InstalledExtension& switching_on,
                                     std::span<const InstalledExtension> installed,
                                     const ext::Capabilities& catalogue) {
  std::vector<TaskNode> nodes;
  std::vector<ext::Manifest> others;
  for (const InstalledExtension& other : installed) {
    if (other.ext_id == switching_on.ext_id || other.uninstalled || !other.enabled) continue;
    others.push_back(other.manifest);
  }
  for (const ext::Manifest& other : others) add_tasks(nodes, other, false);
  add_tasks(nodes, switching_on.manifest, true);
  if (shares_an_ambiguous_trigger(nodes))
    return std::unexpected(core::EngineError{
        "ORDER_AMBIGUOUS",
        "Another feature's automatic task starts on the same event in the same order."});
  if (loops_through_new_task(nodes))
    return std::unexpected(
        core::EngineError{"TRIGGER_LOOP", "These automatic tasks would keep starting each other."});
  // The runtime would skip the tasks past a budget and the change would do
  // less than the features say: refused before, as a feature alone is.
  const std::optional<ext::ChainBudget> passed =
      ext::chain_budget_passed_with(switching_on.manifest, others, catalogue);
  if (passed == ext::ChainBudget::Depth)
    return std::unexpected(core::EngineError{
        "LIMIT_ABOVE_BUDGET",
        "With this feature, automatic tasks would start each other more than three deep."});
  if (passed == ext::ChainBudget::RunsPerChange)
    return std::unexpected(core::EngineError{
        "LIMIT_ABOVE_BUDGET",
        "With this feature, one change would start more than 20 automatic tasks."});
  return {};
}

}  // namespace tavoro::db
