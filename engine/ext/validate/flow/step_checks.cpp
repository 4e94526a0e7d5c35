/*
 * Walks a workflow's steps depth first in written order, adds a finding for what is wrong with
 * them and gathers what a run could cause. check_steps enters at depth 0, and check_step_list and
 * check_step_action then call each other for nested branches, sharing one StepContext. That
 * context carries the step, posting and notice counts, the reach, and the outputs of steps already
 * checked, so a `$steps.` reference resolves only against what was checked before it. Many checks
 * report and carry on, so one pass can find several mistakes. step_op_uses walks the same tree but
 * only lists the operations used.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "core/json_text.hpp"
#include "ext/expr/expr_lookups.hpp"
#include "ext/manifest_kinds.hpp"
#include "ext/validate/flow/flow_parts.hpp"
#include "ext/validate/types/call_args.hpp"

namespace tavoro::ext {
namespace {

constexpr std::string_view kStepsPrefix = "$steps.";
// A notify step names no operation itself, so this reference stands for it in called_ops and in
// step_op_uses. A workflow triggered after this operation can then be matched against its own
// notify steps.
constexpr std::string_view kNoticeOp = "notify.inApp@1";

// Counts rather than tests, so that a step with no action and one with two are both told apart
// from the valid count of 1.
int action_count(const Step& step) {
  return int{step.call.has_value()} + int{step.create.has_value()} +
         int{step.transition.has_value()} + int{step.set.has_value()} +
         int{step.submit.has_value()} + int{step.notify.has_value()} + int{step.branch.has_value()};
}

// Deciding an approval is a person's; a workflow may only read them.
bool decides_approvals(std::string_view reference) {
  // "approvals.list@1" splits at the first dot into "approvals" and "list@1" and is let through,
  // while "approvals.approve@1" is refused. A reference with no dot, or with another word before
  // it, goes on to the ordinary checks.
  const std::size_t dot = reference.find('.');
  if (dot == std::string_view::npos || reference.substr(0, dot) != "approvals") return false;
  const std::string_view rest = reference.substr(dot + 1);
  return !rest.starts_with("list") && !rest.starts_with("get");
}

StepOutput check_call_step(StepContext& context, const Step& step, const std::string& pointer) {
  const std::string& reference = *step.call;
  const std::string call_pointer = pointer + "/call";
  // Recorded before any check can return, so the reach names the operation even when the call is
  // refused.
  context.reach.called_ops.push_back(reference);
  if (decides_approvals(reference)) {
    context.validation.add(FindingCode::DecideForbidden, call_pointer, reference);
    return {};
  }
  // Whether check_op_ref objected is read from the findings list. If it has grown, the step yields
  // an empty output and its arguments are not checked.
  const std::size_t before = context.validation.findings.size();
  check_op_ref(context.validation, call_pointer, reference, true);
  const Op* op = find_op_ref(context.validation.catalogue.ops, reference);
  if (context.validation.findings.size() != before || !op) return {};
  // The record the operation makes is made by this step, and starts what
  // listens for new records of its list.
  if (op->creates) context.reach.effects.emplace_back(*op->creates, "created");
  // Counts call steps as written, on both sides of a branch. check_limits later compares the total
  // with the workflow's own limit.
  if (op->op_class == OpClass::Post || op->op_class == OpClass::MoneyOut) ++context.postings;
  // What cannot be taken back waits for a person's OK.
  if (op->pivot && !context.approved_trigger) {
    context.validation.add(FindingCode::PivotBeforeApproval, call_pointer, reference);
  }
  // Missing args become an empty object, so check_call_args still runs against the operation's
  // declared arguments.
  core::Json args = core::Json::object();
  if (step.args) {
    for (const auto& [name, value] : *step.args) args[name] = value;
  }
  CallArgsScope scope{
      .expr = context.expr, .approved_trigger = context.approved_trigger, .op = *op};
  check_call_args(scope, op->args, args, pointer + "/args", false);
  // creates stays empty even when the operation makes a record. resolve_step_record reads that
  // member, so it finds a record type only through a create step.
  return StepOutput{.call = op, .creates = std::nullopt};
}

// Gives each key its own pointer, so a bad value is reported at its field and not at the whole
// map. It adds no update to the reach, which check_create_step relies on.
void check_writes(StepContext& context, const RecordType& record, const JsonMap& fields,
                  const std::string& pointer) {
  for (const auto& [key, value] : fields) {
    check_field_write(context, record, key, value, child_pointer(pointer, key));
  }
}

// A step that changes a record's details is one update of it, which starts
// what watches those details; a new record's fields are part of its creation.
void check_update(StepContext& context, const RecordType& record, const JsonMap& fields,
                  const std::string& pointer) {
  check_writes(context, record, fields, pointer);
  RecordUpdate update{.type = record.type, .fields = {}};
  // Keys are enough, since a watching trigger asks which fields were written and not with what.
  // Keys that failed their check are listed too.
  for (const auto& [key, value] : fields) update.fields.push_back(key);
  context.reach.updates.push_back(std::move(update));
}

StepOutput check_create_step(StepContext& context, const CreateStep& create,
                             const std::string& pointer) {
  const RecordType* record = find_record_type(context.validation.manifest.records, create.record);
  // With no type there are no fields to compare against, so the check ends. The empty output also
  // leaves later references to this step's record unresolved.
  if (!record) {
    context.validation.add(FindingCode::RefUnresolved, pointer + "/record", create.record);
    return {};
  }
  check_writes(context, *record, create.fields, pointer + "/fields");
  for (const Field& field : record->fields) {
    // System fields are not asked for, since check_field_write takes them only from an earlier
    // step. If date and total are required and only total is given, one finding names date.
    if (field.required && !field.system && !create.fields.contains(field.key)) {
      context.validation.add(FindingCode::KeyMissing, pointer + "/fields", field.key);
    }
  }
  context.reach.effects.emplace_back(record->type, "created");
  return StepOutput{.call = nullptr, .creates = record->type};
}

void check_transition_step(StepContext& context, const TransitionStep& step,
                           const std::string& pointer) {
  const RecordType* record = resolve_step_record(context, step.record, pointer + "/record");
  if (!record) return;
  const Transition* transition =
      record->states ? find_transition(*record->states, step.action) : nullptr;
  if (transition) {
    // Reported without returning, so the effect below is still recorded and the loop check can see
    // it.
    if (transition->by == TransitionBy::Approvals) {
      context.validation.add(FindingCode::TransitionByConflict, pointer + "/action", step.action);
    }
    // The text must equal what reaches_own_trigger builds: a move to the state paid is stored as
    // "transitioned:paid".
    context.reach.effects.emplace_back(record->type, "transitioned:" + transition->to);
  } else {
    context.validation.add(FindingCode::RefUnresolved, pointer + "/action", step.action);
  }
  // Checked even when the action is unknown, because the fields depend only on the record type.
  if (step.set) check_update(context, *record, *step.set, pointer + "/set");
}

// A submission moves the record into the state its approval's submit step
// leads to, which starts what listens for that state as a transition would.
void check_submit_step(StepContext& context, const SubmitStep& submit, const std::string& pointer) {
  const RecordType* record = resolve_step_record(context, submit.record, pointer);
  if (!record) return;
  if (!record->approval) {
    context.validation.add(FindingCode::ApprovalShape, pointer,
                           record->type + " has no approval to submit to");
    return;
  }
  const Transition* sent =
      record->states ? find_transition(*record->states, record->approval->submit_action) : nullptr;
  if (sent) context.reach.effects.emplace_back(record->type, "transitioned:" + sent->to);
}

StepOutput check_step_action(StepContext& context, const Step& step, const std::string& pointer,
                             std::size_t depth);

void check_step_list(StepContext& context, std::span<const Step> steps, std::string_view pointer,
                     std::size_t depth) {
  // Branches nest no deeper than a read manifest may.
  if (depth > core::kMaxJsonDepth) return;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const std::string step_pointer = child_pointer(pointer, i);
    // Counted before the shape is tested, so malformed steps count as well. Both sides of a branch
    // add to the same total: a branch with 2 steps on one side and 3 on the other comes to 1 + 2 +
    // 3 = 6.
    ++context.steps;
    // check_step_action acts on the first action it finds, so a second one would go unchecked.
    // Such a step is skipped instead, and no output is stored under its id.
    if (action_count(step) != 1) {
      context.validation.add(
          FindingCode::TypeMismatch, step_pointer,
          "a step does exactly one of call, create, transition, set, submit, notify, branch");
      continue;
    }
    // A branch is exempt because its inner steps are tested one by one in the recursive call.
    if (!step.notify && !step.branch && !step.on_error) {
      context.validation.add(FindingCode::MissingErrorBranch, step_pointer + "/onError", step.id);
    }
    if (step.args && !step.call) {
      context.validation.add(FindingCode::UnknownKey, step_pointer + "/args", "args");
    }
    StepOutput output = check_step_action(context, step, step_pointer, depth);
    // Stored only after the check, so a step cannot use its own output. A repeated id replaces the
    // earlier output.
    context.expr.steps.insert_or_assign(step.id, std::move(output));
  }
}

StepOutput check_step_action(StepContext& context, const Step& step, const std::string& pointer,
                             std::size_t depth) {
  if (step.call) return check_call_step(context, step, pointer);
  if (step.create) return check_create_step(context, *step.create, pointer + "/create");
  if (step.transition) {
    check_transition_step(context, *step.transition, pointer + "/transition");
  } else if (step.set) {
    const std::string set_pointer = pointer + "/set";
    const RecordType* record =
        resolve_step_record(context, step.set->record, set_pointer + "/record");
    if (record) check_update(context, *record, step.set->fields, set_pointer + "/fields");
  } else if (step.submit) {
    check_submit_step(context, *step.submit, pointer + "/submit/record");
  } else if (step.notify) {
    ++context.notices;
    context.reach.called_ops.emplace_back(kNoticeOp);
    check_recipients(context, *step.notify, pointer + "/notify");
  } else if (step.branch) {
    check_condition(context, step.branch->condition, pointer + "/branch/if");
    // The reach so far is set aside and each side fills an empty one, which keeps apart events
    // that belong to different sides. The outer reach must be back in place before the sides are
    // attached to it. The counts are not swapped and keep running through both sides.
    WorkflowReach outer = std::exchange(context.reach, WorkflowReach{});
    check_step_list(context, step.branch->then_steps, pointer + "/branch/then", depth + 1);
    WorkflowReach then_side = std::exchange(context.reach, WorkflowReach{});
    check_step_list(context, step.branch->else_steps, pointer + "/branch/else", depth + 1);
    WorkflowReach else_side = std::exchange(context.reach, std::move(outer));
    // Each branch adds one entry to both lists, so equal indexes belong to the same branch. A side
    // without steps adds an empty reach.
    context.reach.then_sides.push_back(std::move(then_side));
    context.reach.else_sides.push_back(std::move(else_side));
  }
  return {};
}

void add_op_uses(std::vector<StepOpUse>& uses, std::span<const Step> steps,
                 std::string_view pointer, std::size_t depth) {
  if (depth > core::kMaxJsonDepth) return;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const std::string step_pointer = child_pointer(pointer, i);
    // There is no test for exactly one action here: a step holding both call and notify adds two
    // uses. Pointers are built as in check_step_list, so a use and a finding about the same step
    // point to the same place.
    if (step.call) uses.push_back({step_pointer + "/call", *step.call});
    if (step.notify) uses.push_back({step_pointer + "/notify", std::string(kNoticeOp)});
    if (!step.branch) continue;
    add_op_uses(uses, step.branch->then_steps, step_pointer + "/branch/then", depth + 1);
    add_op_uses(uses, step.branch->else_steps, step_pointer + "/branch/else", depth + 1);
  }
}

}  // namespace

void check_steps(StepContext& context, std::span<const Step> steps, std::string_view pointer) {
  check_step_list(context, steps, pointer, 0);
}

const RecordType* resolve_step_record(StepContext& context, std::string_view record,
                                      std::string_view pointer) {
  const Manifest& manifest = context.validation.manifest;
  const RecordType* found = nullptr;
  // "$record" is the type the trigger resolved to and is null when it gave none, as with a
  // schedule. After "$steps." the whole rest is taken as the step id, so "$steps.made" looks up
  // made. Other text leaves found null.
  if (record == "$record") {
    found = context.expr.record;
  } else if (record.starts_with(kStepsPrefix)) {
    const auto output = context.expr.steps.find(record.substr(kStepsPrefix.size()));
    if (output != context.expr.steps.end() && output->second.creates) {
      found = find_record_type(manifest.records, *output->second.creates);
    }
  }
  if (!found) {
    context.validation.add(FindingCode::RefUnresolved, std::string(pointer), record);
    return nullptr;
  }
  // A trigger may listen to a record type from outside the manifest, so "$record" can resolve to a
  // type whose records these steps must not change.
  if (!own_record_type(manifest, found)) {
    Finding finding = new_finding(FindingCode::RefUnresolved, std::string(pointer),
                                  std::string(record) + " (" + found->type + ") is read only");
    finding.hint = "Create a record of your own that links to it, and change that.";
    context.validation.findings.push_back(std::move(finding));
    return nullptr;
  }
  return found;
}

void check_field_write(StepContext& context, const RecordType& record, std::string_view key,
                       const core::Json& value, std::string_view pointer) {
  ValidationContext& validation = context.validation;
  const std::string at(pointer);
  // Tested before the field lookup, so a reserved key gets its own finding code and not that of an
  // unknown field.
  if (std::ranges::find(kReservedFieldKeys, key) != std::end(kReservedFieldKeys)) {
    validation.add(FindingCode::ReservedField, at, key);
    return;
  }
  const Field* field = find_field(record, key);
  if (!field) {
    validation.add(FindingCode::RefUnresolved, at, record.type + "." + std::string(key));
    return;
  }
  // A system field holds only what an earlier step produced.
  const bool from_steps =
      value.is_string() && value.get_ref<const std::string&>().starts_with(kStepsPrefix);
  // Does not return, so the value's type and taint are still checked.
  if (field->system && !from_steps) validation.add(FindingCode::SystemFieldWrite, at, key);
  const TypedExpr typed = type_expression(context.expr, value, pointer);
  check_rounded(context.expr.findings, typed, pointer);
  const ExprType expected = field_expr_type(*field);
  if (!type_accepts(expected, typed.type)) {
    validation.add(FindingCode::TypeMismatch, at,
                   "`" + std::string(key) + "` is " + type_text(expected) + ", the value is " +
                       type_text(typed.type));
  }
  // Taint is refused only for money; a tainted value may go into a field of another kind if its
  // type fits.
  if (typed.taint && expected.is(ExprTypeKind::Money)) {
    validation.add(FindingCode::TaintToMoney, at,
                   std::string(key) + " from " + std::string(word_text(*typed.taint)) + " data");
  }
}

// An empty watch list means that an update of the record starts the trigger whatever it wrote.
// With due and amount watched, an update of amount starts it and an update of note alone does not.
bool update_starts(const std::vector<std::string>& watched, const RecordUpdate& update) {
  if (watched.empty()) return true;
  return std::ranges::any_of(update.fields, [&watched](const std::string& key) {
    return std::ranges::find(watched, key) != watched.end();
  });
}

std::vector<StepOpUse> step_op_uses(std::span<const Step> steps, std::string_view pointer) {
  std::vector<StepOpUse> uses;
  add_op_uses(uses, steps, pointer, 0);
  return uses;
}

}  // namespace tavoro::ext
