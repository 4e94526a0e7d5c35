// Approval rules drafted from a person's words: a caller that has already
// read the words into a structured draft sends it with what the person typed,
// and the engine checks it against those words, the book's roles and the
// rules already stored. It answers either one question to ask (status "ask")
// or the rows it would save with one sentence each and its warnings (status
// "ready"). It never guesses an amount: every threshold must be found in what
// the person typed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/record_shape.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct AiApprovalTierDraft {
  std::optional<std::string> over;  // decimal text of major units
  std::vector<std::string> approvers;

  bool operator==(const AiApprovalTierDraft&) const = default;
};

struct AiApprovalPolicyDraft {
  std::string doc_kind;
  std::vector<AiApprovalTierDraft> tiers;
  std::optional<std::string> branch_id;
  std::optional<bool> allow_self;  // none: the person did not say

  bool operator==(const AiApprovalPolicyDraft&) const = default;
};

struct AiApprovalRole {
  std::string name;
  bool can_approve = false;

  bool operator==(const AiApprovalRole&) const = default;
};

struct AiApprovalStep {
  std::string role;

  bool operator==(const AiApprovalStep&) const = default;
};

struct AiApprovalPolicyRow {
  std::string doc_kind;
  std::int64_t min_amount = 0;  // minor units
  std::optional<std::string> branch_id;
  std::vector<AiApprovalStep> steps;
  bool allow_self = false;
  bool active = false;

  bool operator==(const AiApprovalPolicyRow&) const = default;
};

struct AiApprovalRuleRequest {
  AiApprovalPolicyDraft draft;
  std::vector<std::string> typed_messages;
  std::optional<std::vector<AiApprovalRole>> custom_roles;
  // The caller's copy of the stored rules: counted, never used; the rules are
  // read from the book.
  std::optional<std::vector<AiApprovalPolicyRow>> existing;

  bool operator==(const AiApprovalRuleRequest&) const = default;
};

struct AiApprovalWarning {
  std::string code;
  std::string message;

  bool operator==(const AiApprovalWarning&) const = default;
};

struct AiApprovalRuleResult {
  std::string status;  // "ask" or "ready"
  std::vector<AiApprovalPolicyRow> policies;
  std::vector<std::string> sentences;
  std::vector<AiApprovalWarning> warnings;
  std::vector<AiApprovalPolicyRow> replaces;
  std::optional<std::string> question;

  bool operator==(const AiApprovalRuleResult&) const = default;
};

struct AiApprovalRuleSave {
  std::string call_id;
  std::optional<std::string> thread_id;
  AiApprovalRuleRequest request;

  bool operator==(const AiApprovalRuleSave&) const = default;
};

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalTierDraft>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalPolicyDraft>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRole>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalStep>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalPolicyRow>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRuleRequest>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalWarning>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRuleResult>);
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRuleSave>);

// What drafting reads of the domains above the assistant: the book's currency
// (the company's own error when there is none), every stored approval policy
// as a row (steps as role texts: "person <id>", "manager", "HR" for the
// others), and the approvals' sentence of a policy record.
struct ApprovalRuleBooks {
  std::function<core::Result<std::string>(BooksContext& books)> currency;
  std::function<core::Result<std::vector<AiApprovalPolicyRow>>(BooksContext& books)> stored_rules;
  AiPolicySentence sentence;
};

// A document kind open to drafting.
struct RuleDocumentKind {
  std::string_view id;
  std::string_view label;   // "Purchase order"
  std::string_view plural;  // "Purchase orders"
};

const RuleDocumentKind* find_rule_document_kind(std::string_view kind);

// Whole units with thousands commas, and two decimals only when there are
// minor units: 1,250,000; 1,250.50; 0.
std::string format_rule_amount(std::int64_t minor);

// The stored rule in words, for the warning that names it.
std::string approval_chain_sentence(const AiApprovalPolicyRow& row, std::string_view currency);

// Reads the book, writes nothing.
core::Result<AiApprovalRuleResult> draft_approval_rules(BooksContext& books,
                                                        const ApprovalRuleBooks& reads,
                                                        const AiApprovalRuleRequest& request);

// The body of aiApprovalRule.
core::Result<core::Json> ai_approval_rule_method(BooksContext& books,
                                                 const ApprovalRuleBooks& reads,
                                                 std::span<const core::Json> args);

core::Json ai_approval_rule_result_value(const AiApprovalRuleResult& result);

// One approval_policy.save operation per drafted row, in order, the threshold
// as whole units with two decimals (50000.00).
std::vector<changes::ChangeOperation> approval_rule_operations(const AiApprovalRuleResult& result);

}  // namespace tavoro::db
