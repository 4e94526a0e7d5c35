/*
 * Plans requests, dimensions and approval policies as engine steps, each with a preview line for
 * the person who reviews it. plan_enterprise_op picks the planner by the operation's name, and the
 * planners share no state except the PlannerContext they write into. Input is read and checked
 * before the step is pushed, and the index of a pushed step lets its undo refer to a record whose
 * id does not exist yet. Creating or saving registers an undo; cancelling a request is marked as
 * not undoable instead.
 */
#include "db/ai/plan/enterprise_planner.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "changes/plan_record.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/owner_policy.hpp"
#include "db/ai/plan/planner_lookups.hpp"

namespace tavoro::db {
namespace {

using core::json_member_or_null;

constexpr std::size_t kMaxRequestLines = 50;
constexpr std::size_t kMaxApprovalSteps = 3;

// Quantity and cost arrive already parsed, while the item and description are passed on as given,
// null when missing.
core::Json request_line_input(const core::Json& line, double quantity, core::Amount cost) {
  return core::Json{{"itemId", json_member_or_null(line, "itemId")},
                    {"description", json_member_or_null(line, "description")},
                    {"quantity", quantity},
                    {"estimatedCost", cost}};
}

// The draft is rebuilt field by field, so a member not named here never reaches saveRequest. The
// branch, department and project move from the nested dims object to the top level of the input.
core::Status plan_request_create(PlannerContext& context, const core::Json& operation) {
  const core::Json draft = json_member_or_null(operation, "draft");
  const core::Json lines = json_member_or_null(draft, "lines");
  // Missing lines are null, not an array, and get this same refusal. An empty array passes this
  // test, as do 50 lines; 51 do not.
  if (!lines.is_array() || lines.size() > kMaxRequestLines) {
    return std::unexpected(core::too_large("Use at most fifty request lines."));
  }
  core::Json input_lines = core::Json::array();
  for (const core::Json& line : lines) {
    const core::Amount cost = TAVORO_TRY(plan_money(line, "estimatedCost"));
    const double quantity = TAVORO_TRY(plan_quantity(line));
    input_lines.push_back(request_line_input(line, quantity, cost));
  }
  // The total is taken from the draft's own amount and is not added up from the line costs.
  const core::Amount amount = TAVORO_TRY(plan_money(draft, "amount"));
  const core::Json dims = json_member_or_null(draft, "dims");
  core::Json input{{"kind", json_member_or_null(draft, "kind")},
                   {"employeeId", json_member_or_null(draft, "employeeId")},
                   {"lines", std::move(input_lines)},
                   {"amount", amount},
                   {"categoryAccountId", json_member_or_null(draft, "categoryAccountId")},
                   {"neededBy", json_member_or_null(draft, "neededBy")},
                   {"returnBy", json_member_or_null(draft, "returnBy")},
                   {"branchId", json_member_or_null(dims, "branchId")},
                   {"departmentId", json_member_or_null(dims, "departmentId")},
                   {"projectId", json_member_or_null(dims, "projectId")},
                   {"note", json_member_or_null(draft, "note")}};
  const std::size_t step = TAVORO_TRY(push_plan_step(context, "saveRequest", {std::move(input)}));
  // Ties the undo to this step, since the request it will create has no id while planning.
  push_undo_created(context, step, "requests", "cancelRequest");
  push_preview_line(context, "Create request", std::nullopt, "Draft owned by the signed-in person");
  return {};
}

core::Status plan_request_cancel(PlannerContext& context, const core::Json& operation) {
  const std::string id = TAVORO_TRY(plan_text(operation, "id"));
  // Loading the request first means a failed load ends the operation before a cancel step enters
  // the plan. It also supplies the status shown as the "before" text.
  const core::Json request = TAVORO_TRY(load_plan_document(context, "getRequest", id));
  TAVORO_TRY(push_plan_step(context, "cancelRequest",
                            {core::Json(id), json_member_or_null(operation, "reason")}));
  // This is the status before cancelling, read from the loaded request and not from the proposed
  // operation.
  std::string status = TAVORO_TRY(plan_text(request, "status"));
  push_preview_line(context, "Cancel request", std::move(status),
                    "Cancelled with a recorded reason");
  mark_not_undoable(context,
                    "Not undone: the cancelled request stays in the audit history. Create a new "
                    "request if needed.");
  return {};
}

core::Status plan_dimension_create(PlannerContext& context, const core::Json& operation) {
  // A new dimension names none: the read holds the grant to see them.
  TAVORO_TRY(plan_read(context, "listDimensions", records_of({})));
  // These three values go into both the step and its undo, so the archived record keeps the kind,
  // code and name it was created with.
  const core::Json kind = json_member_or_null(operation, "kind");
  const core::Json code = json_member_or_null(operation, "code");
  const core::Json name = json_member_or_null(operation, "name");
  // The index is kept because the undo needs the new dimension's id, which only this step's result
  // will provide.
  const std::size_t step = TAVORO_TRY(push_plan_step(
      context, "saveDimension", {core::Json{{"kind", kind}, {"code", code}, {"name", name}}}));
  // Undoing a created dimension archives it: the rows that name it keep it.
  push_undo_restore(context, "saveDimension",
                    {core::Json{{"kind", kind},
                                {"code", code},
                                {"name", name},
                                {"id", step_result_id(step)},
                                {"archived", true},
                                {"isDefault", false}}},
                    "listDimensions", {named_by(step_result_id(step))});
  // The name is read again through plan_text, so an operation without a usable name fails here
  // even though the step is already pushed; the error discards the whole draft.
  std::string after = TAVORO_TRY(plan_text(operation, "name"));
  push_preview_line(context, "Create dimension", std::nullopt, std::move(after));
  return {};
}

// The listed policy the draft stands in for: the same kind, branch and
// threshold, active or not.
const core::Json* replaced_policy(const core::Json& listed, const core::Json& doc_kind,
                                  const core::Json& branch_id, core::Amount threshold) {
  // The threshold is wrapped as JSON so that it is compared value to value. The match is exact: a
  // policy at 50000 is not replaced by a draft at 50001, and a null branch matches only a policy
  // whose branch is null or missing.
  const core::Json min_amount(threshold);
  for (const core::Json& policy : listed) {
    if (json_member_or_null(policy, "docKind") == doc_kind &&
        json_member_or_null(policy, "branchId") == branch_id &&
        json_member_or_null(policy, "minAmount") == min_amount) {
      // The pointer leads into the caller's list, so that list must outlive it. If several
      // policies match, the first one is taken.
      return &policy;
    }
  }
  return nullptr;
}

// Every other active policy of the same kind and branch also applies.
void warn_other_policies(PlannerContext& context, const core::Json& listed,
                         const core::Json& doc_kind, const core::Json& branch_id,
                         const core::Json* replaced) {
  for (const core::Json& policy : listed) {
    // Only a literal true counts as active, so a policy with the flag missing or null gives no
    // warning.
    if (json_member_or_null(policy, "active") != true) continue;
    if (json_member_or_null(policy, "docKind") != doc_kind ||
        json_member_or_null(policy, "branchId") != branch_id) {
      continue;
    }
    // The replaced policy is recognised by comparing whole records. One with another threshold is
    // still reported: saving at 50000 beside an active policy at 100000 gives a warning.
    if (replaced != nullptr && policy == *replaced) continue;
    // dump() writes the id as JSON, so a text id appears in quotation marks.
    context.plan.preview.warnings.push_back("Another policy applies to this document kind: " +
                                            json_member_or_null(policy, "id").dump());
  }
}

core::Result<std::string> policy_sentence(PlannerContext& context, const core::Json& record) {
  // The callback is empty by default, and calling an empty std::function throws, so this case is
  // answered with an error instead.
  if (!context.calls.policy_sentence) {
    return std::unexpected(core::internal_error("approval policy sentence not handed in"));
  }
  return context.calls.policy_sentence(context.books, record);
}

// Saves a policy either over an existing one or as a new one, depending on whether replaced_policy
// finds a match. That choice decides the id in the input, the undo and the "before" text, so the
// three have to stay in agreement.
core::Status plan_approval_policy_save(PlannerContext& context, const core::Json& operation) {
  const core::Json draft = json_member_or_null(operation, "policy");
  const core::Amount threshold = TAVORO_TRY(plan_money(draft, "over"));
  const core::Json approvers = json_member_or_null(draft, "approvers");
  // None and four are both refused. The order of the approvers becomes the order of the steps.
  if (!approvers.is_array() || approvers.empty() || approvers.size() > kMaxApprovalSteps) {
    return std::unexpected(core::missing_value("Choose between one and three approval steps."));
  }
  core::Json steps = core::Json::array();
  for (const core::Json& approver : approvers) {
    steps.push_back(core::Json{{"kind", "role"}, {"id", approver}});
  }
  // This list must stay alive and unchanged to the end of the function, because the replaced
  // pointer refers to one of its elements.
  const core::Json listed = TAVORO_TRY(plan_read(context, "listApprovalPolicies", {}));
  if (!listed.is_array()) return std::unexpected(core::storage_error());
  const core::Json doc_kind = json_member_or_null(draft, "docKind");
  const core::Json branch_id = json_member_or_null(draft, "branchId");
  const core::Json* replaced = replaced_policy(listed, doc_kind, branch_id, threshold);
  warn_other_policies(context, listed, doc_kind, branch_id, replaced);
  const core::Json allow_given = json_member_or_null(draft, "allowSelf");
  // Nobody signed in: the device owner keeps the books alone and approves
  // their own documents.
  const bool allow_self =
      allow_given.is_boolean() ? allow_given.get<bool>() : ai_no_member_session(context.books);
  // A match passes on its id so that the existing record is saved over; otherwise the id is null
  // and the step's result provides it. Either way the policy ends up active, even if the replaced
  // one was not.
  core::Json input{{"id", replaced ? json_member_or_null(*replaced, "id") : core::Json()},
                   {"docKind", doc_kind},
                   {"minAmount", threshold},
                   {"branchId", branch_id},
                   {"steps", steps},
                   {"allowSelf", allow_self},
                   {"active", true}};
  const std::string kind_text = TAVORO_TRY(plan_text(draft, "docKind"));
  // This record serves only to word the sentence and is never saved. A new policy has no id yet,
  // so a fixed text fills the place, and a branch that is not text becomes null.
  const core::Json record{
      {"id", "preview"},        {"docKind", kind_text},
      {"minAmount", threshold}, {"branchId", branch_id.is_string() ? branch_id : core::Json()},
      {"steps", steps},         {"allowSelf", allow_self},
      {"active", true}};
  // Worded before the step is pushed, so steps that do not read as approval steps are refused
  // while the plan is still without the save.
  std::string sentence = TAVORO_TRY(policy_sentence(context, record));
  const std::size_t step =
      TAVORO_TRY(push_plan_step(context, "saveApprovalPolicy", {std::move(input)}));
  if (replaced != nullptr) {
    // The old record is saved back whole, so its steps, self-approval and active flag all return,
    // including an inactive state.
    push_undo_restore(context, "saveApprovalPolicy", {*replaced}, "listApprovalPolicies",
                      {named_by(json_member_or_null(*replaced, "id"))});
  } else {
    push_undo_restore(context, "deleteApprovalPolicy", {step_result_id(step)},
                      "listApprovalPolicies", {named_by(step_result_id(step))});
  }
  std::optional<std::string> before;
  if (replaced != nullptr) before = "Replaces the policy at this threshold";
  push_preview_line(context, "Save approval policy", std::move(before), std::move(sentence));
  // Shows the value in force, which matters when the draft gave none and it was derived from the
  // session.
  context.plan.preview.interpretation.emplace_back(allow_self ? "Self-approval allowed"
                                                              : "Self-approval disabled");
  return {};
}

}  // namespace

core::Status plan_enterprise_op(PlannerContext& context, const core::Json& operation) {
  // A missing op is null and equals none of the names, so it ends in the refusal below.
  const core::Json op = json_member_or_null(operation, "op");
  if (op == "request.create") return plan_request_create(context, operation);
  if (op == "request.cancel") return plan_request_cancel(context, operation);
  if (op == "dimension.create") return plan_dimension_create(context, operation);
  if (op == "approval_policy.save") return plan_approval_policy_save(context, operation);
  return std::unexpected(core::out_of_coverage("This setup action is unavailable."));
}

}  // namespace tavoro::db
