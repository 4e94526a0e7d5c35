// The change planner: turns the operations of one proposal into a plan of
// engine steps, the reads they rely on, the undo of each step and the preview a
// person reviews, after checking each operation against the catalogue, the
// module switches and the acting person's grants. Planning never writes: the
// preview run rolls back whatever the steps did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::changes {
struct ChangeOperation;
struct Plan;
enum class AiActionClass : std::uint8_t;
}  // namespace tavoro::changes

namespace tavoro::db {

inline constexpr std::size_t kMaxPlanOperations = 50;
inline constexpr std::uint64_t kMaxPlanStepUnits = 500;  // 3 per step, 1 per precondition
inline constexpr std::size_t kMaxTypedMessages = 32;
inline constexpr std::size_t kMaxTypedMessageChars = 8'000;
inline constexpr std::size_t kMaxProposalTextBytes = 256;

inline constexpr std::string_view kPlanOperationCount =
    "Propose between 1 and 50 operations; split larger requests.";
inline constexpr std::string_view kProposalOperationCount = "Propose between 1 and 50 operations.";
inline constexpr std::string_view kTypedMessagesTooLarge =
    "Use at most 32 recent typed messages, each up to 8,000 characters.";
inline constexpr std::string_view kPlanTooManySteps =
    "This plan exceeds 500 steps including verification. Split it by month or into groups of 50 "
    "lines.";

// The sentence a person reads for an approval policy record {id, docKind,
// minAmount, branchId, steps, allowSelf, active}, as the approvals word it;
// steps that do not read as approval steps are STORAGE_ERROR. Handed in by the
// entry: the approvals sit above the assistant, and their renderer is no read
// the assistant may call.
using AiPolicySentence =
    std::function<core::Result<std::string>(BooksContext& books, const core::Json& policy)>;

// What planning calls outside the assistant's own domain.
struct PlannerCalls : AiEngineCalls {
  AiModuleCheck require_module;
  AiPolicySentence policy_sentence = {};
};

// The plan under construction together with the books it is planned against:
// what every domain planner receives, and writes into only through the shared
// planner lookups.
struct PlannerContext {
  BooksContext& books;
  const PlannerCalls& calls;
  changes::Plan& plan;
};

// The plan's class becomes the larger of itself and `action_class`, which is
// listed in the plan's classes once.
void raise_plan_class(changes::Plan& plan, changes::AiActionClass action_class);

// The operation (as its value tree) with every "contactId" text that is one of
// the acting person's contact aliases replaced by the contact's real id.
core::Result<core::Json> resolve_contact_aliases(BooksContext& books, core::Json operation);

// Every operation checked and planned, the step count, title, summary and
// classes settled, but the preview not yet run.
core::Result<changes::Plan> draft_change_plan(BooksContext& books, const PlannerCalls& calls,
                                              std::span<const changes::ChangeOperation> operations);

// The whole plan: the draft, then the preview run (rolled back) that measures it.
core::Result<changes::Plan> plan_change_set(BooksContext& books, const PlannerCalls& calls,
                                            std::span<const changes::ChangeOperation> operations);

// The body of aiPlan: argument 1 the JSON array of operations; the reply is the
// plan's preview alone, nothing stored.
core::Result<core::Json> ai_plan_preview(BooksContext& books, const PlannerCalls& calls,
                                         std::span<const core::Json> args);

// The size of a proposal, as the limits see it.
struct ProposalSize {
  std::string_view call_id;
  std::string_view title;
  const std::optional<std::string>& thread_id;
  const std::optional<std::string>& turn_id;
  std::size_t operation_count = 0;
  std::span<const std::string> typed_messages;
};

// The limits a proposal must keep before it is planned, in this order: typed
// messages (count, then length), the texts (call id, title, thread, turn), the
// number of operations.
core::Status check_propose_sizes(const ProposalSize& proposal);

// The proposal's body: plans, previews and stores the change, answering its record.
using ProposalBody = std::function<core::Result<core::Json>(BooksContext& books)>;

// The limits, then the body in one write transaction; the first error wins and
// the body's error rolls its writes back.
core::Result<core::Json> check_propose_limits(BooksContext& books, const ProposalSize& proposal,
                                              const ProposalBody& propose);

}  // namespace tavoro::db
