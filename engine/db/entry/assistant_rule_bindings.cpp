// The approval rules the assistant drafts from a person's words and proposes
// saving, bound here since they read the approvals and the company record above the assistant.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/ai/approval_rule_drafting.hpp"
#include "db/ai/approval_rule_save.hpp"
#include "db/approvals/approvals.hpp"
#include "db/books/company/company.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

// Turns a step into the text shown for it: a Person step with id 42 gives "person 42", a Role step
// gives its id as it stands, and Manager and HrGroup ignore the id. The return after the switch
// covers a kind outside the listed values.
std::string rule_step_role(const ApprovalStep& step) {
  switch (step.kind) {
    case ApprovalStepKind::Role:
      return step.id.value_or("");
    case ApprovalStepKind::Person:
      return "person " + step.id.value_or("");
    case ApprovalStepKind::Manager:
      return "manager";
    case ApprovalStepKind::HrGroup:
      return "HR";
  }
  return step.id.value_or("");
}

// Inactive policies are not filtered out; each row carries the active flag for the reader to
// judge. A failed load returns its error, not an empty list.
core::Result<std::vector<AiApprovalPolicyRow>> stored_rule_rows(BooksContext& books) {
  const std::vector<ApprovalPolicy> policies = TAVORO_TRY(load_approval_policies(books));
  std::vector<AiApprovalPolicyRow> rows;
  rows.reserve(policies.size());
  for (const ApprovalPolicy& policy : policies) {
    // Filled by position; the empty braces hold the place of the steps, which the loop below
    // appends in policy order.
    AiApprovalPolicyRow row{policy.doc_kind,   policy.min_amount, policy.branch_id, {},
                            policy.allow_self, policy.active};
    for (const ApprovalStep& step : policy.steps) row.steps.push_back({rule_step_role(step)});
    rows.push_back(std::move(row));
  }
  return rows;
}

const ApprovalRuleBooks& approval_rule_books() {
  // The table is built once, but the currency entry reads the company on each call, so a later
  // change of currency is seen. The sentence writer is taken from the planner's table, so drafting
  // and planning word a policy through the same function.
  static const ApprovalRuleBooks kReads{
      [](BooksContext& books) -> core::Result<std::string> {
        const Company company = TAVORO_TRY(require_company(books));
        return company.currency;
      },
      stored_rule_rows,
      assistant_planner_calls().policy_sentence,
  };
  return kReads;
}

core::Result<core::Json> approval_rule_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  return ai_approval_rule_method(books, approval_rule_books(), args);
}

// Saving takes the planner's calls as well as the rule reads, while drafting manages with the
// reads alone.
core::Result<core::Json> approval_rule_save_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  return ai_approval_rule_save_method(books, approval_rule_books(), assistant_planner_calls(),
                                      args);
}

}  // namespace

// Returns one table, not a span of tables as the other assistant bindings do.
BindingTable assistant_rule_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiApprovalRule", approval_rule_body},
                                                {"aiApprovalRuleSave", approval_rule_save_body}};
  return kBindings;
}

}  // namespace tavoro::db
