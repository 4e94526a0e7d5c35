/*
 * Flattens a manifest into plain lists and maps that other code can look up without the manifest.
 * build_op_capabilities copies the simple parts, then has the helpers expand each record type into
 * ops and an approval summary, and each workflow, export and view into an entry. Workflows,
 * exports and views that cannot be resolved are dropped silently. called_ops is separate and
 * gathers the ops that workflow steps call.
 */
#include "ext/package/block_capabilities.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/json_text.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::ext {
namespace {

// A role keeps its entry even when none of its listed ids is declared; the list is then empty.
// With view and edit declared, a role listing edit, edit and other gets just edit.
std::map<std::string, std::vector<std::string>> role_grants_of(const Manifest& manifest) {
  std::vector<std::string> declared;
  for (const PermissionDef& permission : manifest.permissions) declared.push_back(permission.id);
  std::map<std::string, std::vector<std::string>> grants;
  for (const auto& [role, listed] : manifest.role_defaults) {
    std::vector<std::string> ids;
    if (std::ranges::find(listed, "*") != listed.end()) {
      ids = declared;
    } else {
      for (const std::string& id : listed) {
        if (std::ranges::find(declared, id) != declared.end()) ids.push_back(id);
      }
    }
    // unique only drops neighbours that are equal, so the sort has to come first.
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    grants.emplace(role, std::move(ids));
  }
  return grants;
}

// An empty event_word means the op emits no event. For type x.fleet.trip, verb create and word
// created give the op x.fleet.trip.create and the event x.fleet.trip.created@1.
void add_op(std::vector<RecordOp>& ops, const RecordType& record, std::string_view verb,
            RecordOpKind kind, std::string permission, std::string_view event_word,
            std::optional<std::string> action = std::nullopt) {
  RecordOp op;
  op.name = record.type + "." + std::string(verb);
  op.record_type = record.type;
  op.permission = std::move(permission);
  op.action = std::move(action);
  if (!event_word.empty()) op.event = record.type + "." + std::string(event_word) + "@1";
  op.kind = kind;
  op.writes = kind != RecordOpKind::Get && kind != RecordOpKind::List;
  ops.push_back(std::move(op));
}

void add_record_ops(std::vector<RecordOp>& ops, const RecordType& record) {
  const std::string& view = record.permissions.view;
  const std::string& edit = record.permissions.edit;
  add_op(ops, record, "create", RecordOpKind::Create, edit, "created");
  add_op(ops, record, "update", RecordOpKind::Update, edit, "updated");
  add_op(ops, record, "get", RecordOpKind::Get, view, "");
  add_op(ops, record, "list", RecordOpKind::List, view, "");
  // A `discard` transition is the type's discard; performed by approvals or a
  // workflow, the type has no discard of its own at all.
  if (!record.states || !find_transition(*record.states, "discard")) {
    add_op(ops, record, "discard", RecordOpKind::Discard, edit, "discarded");
  }
  if (!record.states) return;
  for (const Transition& transition : record.states->transitions) {
    // A transition with a performer is carried out by approvals or a workflow, so no op is offered
    // for it.
    if (transition.by) continue;
    add_op(ops, record, transition.action, RecordOpKind::Transition, transition.perm.value_or(edit),
           "transitioned", transition.action);
  }
}

TypeApproval type_approval(const RecordType& record, const Approval& approval) {
  TypeApproval out;
  out.record_type = record.type;
  out.label_one = record.label.one;
  out.view_permission = record.permissions.view;
  out.amount_field = approval.amount_field;
  out.submit_action = approval.submit_action;
  // Stays null when the type has no states or no such transition; a non-null submit therefore also
  // proves that record.states is set, which the loop below relies on.
  const Transition* submit =
      record.states ? find_transition(*record.states, approval.submit_action) : nullptr;
  out.submit_permission = submit && submit->perm ? *submit->perm : record.permissions.edit;
  for (const Field& field : record.fields) {
    if (field.material) out.material_fields.push_back(field.key);
  }
  std::ranges::sort(out.material_fields);
  if (!submit) return out;
  // Submitting moves the record into the state where it waits for a decision, so only approval
  // transitions leaving that state count as decisions.
  const std::string& decision_state = submit->to;
  for (const Transition& transition : record.states->transitions) {
    if (transition.by != TransitionBy::Approvals) continue;
    const std::vector<std::string> from = from_states(transition);
    if (std::ranges::find(from, decision_state) == from.end()) continue;
    // A transition that takes a note is the rejection. try_emplace keeps the first of each kind,
    // so the order of transitions in the manifest decides between two candidates.
    out.decisions.try_emplace(transition.note ? "rejected" : "approved", transition.action);
  }
  return out;
}

// A workflow whose trigger gives no key is left out. With block x.fleet, workflow pay and number 3
// the run key is x.fleet/pay@3; the number is set first because the run key is built from it.
void add_workflow_keys(BlockCapabilities& capabilities, const Manifest& manifest,
                       const WorkflowNumbers& numbers) {
  for (const Workflow& workflow : manifest.workflows) {
    auto key = trigger_key_of(workflow.trigger);
    if (!key) continue;
    const auto number = numbers.find(workflow.id);
    WorkflowKey entry;
    entry.number = number == numbers.end() ? 1 : number->second;
    entry.run_key = manifest.id + "/" + workflow.id + "@" + std::to_string(entry.number);
    entry.trigger = std::move(*key);
    entry.order = workflow.order;
    capabilities.workflow_keys.push_back(std::move(entry));
  }
}

void add_exports_and_menus(BlockCapabilities& capabilities, const Manifest& manifest) {
  for (const ExportDef& export_def : manifest.exports) {
    const RecordType* record = find_record_type(manifest.records, export_def.record);
    if (!record) continue;
    capabilities.exports.push_back(
        {record->type, record->permissions.view, export_def.date_field.value_or("created_at")});
  }
  for (const View& view : manifest.views) {
    const RecordType* record = find_record_type(manifest.records, view.record);
    // A view without nav is reachable by other means or not at all, but gets no menu entry.
    if (!view.nav || !record) continue;
    capabilities.menu_views.push_back(
        {view.nav->label, view.id, record->permissions.view, view.nav->place});
  }
}

// Walks both sides of a branch, since which one runs is unknown here. The set merges repeated
// calls.
void add_called_ops(std::span<const Step> steps, std::set<std::string>& ops, std::size_t depth) {
  // Branches nest no deeper than a read manifest may.
  if (depth > core::kMaxJsonDepth) return;
  for (const Step& step : steps) {
    if (step.call) ops.insert(*step.call);
    if (!step.branch) continue;
    add_called_ops(step.branch->then_steps, ops, depth + 1);
    add_called_ops(step.branch->else_steps, ops, depth + 1);
  }
}

}  // namespace

BlockCapabilities build_op_capabilities(const Manifest& manifest, const WorkflowNumbers& numbers) {
  BlockCapabilities capabilities;
  capabilities.block_id = manifest.id;
  capabilities.version = manifest.version;
  // Every manifest that reads also hashes.
  capabilities.manifest_hash = manifest_sha256(manifest).value_or(std::string());
  capabilities.catalogue = manifest.catalogue;
  capabilities.scopes = manifest.scopes;
  capabilities.required_blocks = manifest.requires_blocks.blocks;
  for (const PermissionDef& permission : manifest.permissions) {
    capabilities.permissions.push_back(permission.id);
  }
  capabilities.role_grants = role_grants_of(manifest);
  for (const RecordType& record : manifest.records) {
    add_record_ops(capabilities.ops, record);
    if (record.approval) capabilities.approvals.push_back(type_approval(record, *record.approval));
  }
  add_workflow_keys(capabilities, manifest, numbers);
  add_exports_and_menus(capabilities, manifest);
  return capabilities;
}

void called_ops(std::span<const Step> steps, std::set<std::string>& ops) {
  add_called_ops(steps, ops, 0);
}

}  // namespace tavoro::ext
