/*
 * Turns a request for approval rules into a proposed change within one write transaction. The
 * argument is checked and decoded first, then drafted against the book. A draft that is not ready
 * returns with a null change; a ready one has its rows turned into operations, measured against
 * the proposal limits and stored as a proposal. The policies themselves are not written here.
 */
#include "db/ai/approval_rule_save.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "changes/proposal_records.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/ai/change_proposal.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

namespace {

// The draft and its proposal in the caller's write, so that the stored rules
// it was drafted against are those the proposal is planned against.
core::Result<core::Json> draft_and_propose(BooksContext& books, const ApprovalRuleBooks& reads,
                                           const PlannerCalls& calls,
                                           const AiApprovalRuleSave& save) {
  const AiApprovalRuleResult rule = TAVORO_TRY(draft_approval_rules(books, reads, save.request));
  // The change starts as null so that asking and ready replies have the same two keys.
  core::Json reply{{"change", nullptr}, {"rule", ai_approval_rule_result_value(rule)}};
  if (rule.status != "ready") return reply;
  // The call id goes with the change, which is how a repeated call finds its earlier proposal.
  const changes::AiChangeSave request{save.call_id,
                                      save.thread_id,
                                      std::nullopt,
                                      std::string(kApprovalRulesTitle),
                                      approval_rule_operations(rule),
                                      save.request.typed_messages};
  // Sizes are taken from the drafted change, not the tiers sent: two tiers at one threshold count
  // as one operation.
  const ProposalSize size{request.call_id,           request.title,
                          request.thread_id,         request.turn_id,
                          request.operations.size(), request.typed_messages};
  reply["change"] = TAVORO_TRY(
      check_propose_limits(books, size, [&](BooksContext& inner) -> core::Result<core::Json> {
        const changes::AiChangeRecord record = TAVORO_TRY(propose_ai_change(inner, calls, request));
        return changes::serialize_ai_change_record(record);
      }));
  return reply;
}

}  // namespace

core::Result<core::Json> ai_approval_rule_save_method(BooksContext& books,
                                                      const ApprovalRuleBooks& reads,
                                                      const PlannerCalls& calls,
                                                      std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  // The raw JSON is checked before decoding, and both failures give the same fields error, so the
  // caller cannot tell which one refused it.
  if (!core::check_command_input(argument)) return std::unexpected(core::fields_error());
  auto read = changes::read_record<AiApprovalRuleSave>(argument);
  if (!read) return std::unexpected(core::fields_error());
  const AiApprovalRuleSave save = std::move(*read);
  return write_transaction_returning<core::Json>(
      books, [&](BooksContext& inner) { return draft_and_propose(inner, reads, calls, save); });
}

}  // namespace tavoro::db
