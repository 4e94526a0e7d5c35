/*
 * Turns a proposal's operations into one Plan and checks the limits a proposal must keep.
 * draft_change_plan runs plan_one over the operations in the order given, and all of them write
 * into the same local Plan through PlannerContext; the first error ends the draft and no plan is
 * returned. finish_plan derives totals and texts from what the operations left behind, so it must
 * follow the last of them. plan_change_set adds the preview run, and ai_plan_preview answers with
 * the preview alone. The propose functions stand apart: they measure a proposal, then run the
 * caller's body in a write transaction.
 */
#include "db/ai/plan/change_planner.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/plan/block_planner.hpp"
#include "db/ai/plan/change_op_catalogue.hpp"
#include "db/ai/plan/enterprise_planner.hpp"
#include "db/ai/plan/money_planner.hpp"
#include "db/ai/plan/planner_lookups.hpp"
#include "db/ai/plan/purchase_planner.hpp"
#include "db/ai/plan/sales_planner.hpp"
#include "db/ai/plan/setup_planner.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/result_checks.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using changes::AiActionClass;
using changes::Plan;

constexpr std::string_view kDefaultTitle = "Change to your books";

// Draft is a floor, because raise_plan_class keeps the larger class. The default title holds until
// finish_plan finds a preview line to take one from, and reversible stays true unless planning
// clears it.
Plan initial_plan() {
  Plan plan;
  plan.preview.title = std::string(kDefaultTitle);
  plan.preview.action_class = AiActionClass::Draft;
  plan.preview.reversible = true;
  return plan;
}

// Keeps the order of first appearance, which is the order the summary lists the kinds in.
void add_once(std::vector<std::string>& list, std::string_view word) {
  if (std::ranges::find(list, word) == list.end()) list.emplace_back(word);
}

bool is_any(std::string_view op, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, op) != names.end();
}

// The domain planners of the other operation groups join here as they land;
// until then their operations are refused whole, before anything is planned
// for them.
core::Status plan_operation(PlannerContext& context, std::string_view op,
                            const core::Json& operation) {
  // Whole names are listed where a prefix would catch too much or too little: "stock.transfer"
  // goes to the block planner but "stock.adjust" to the setup planner, so there is no test for
  // "stock." as a prefix.
  if (op.starts_with("transaction.") || is_any(op, {"categorise", "transfer.pair"})) {
    return plan_money_op(context, operation);
  }
  if (op.starts_with("request.") || is_any(op, {"dimension.create", "approval_policy.save"})) {
    return plan_enterprise_op(context, operation);
  }
  if (op.starts_with("invoice.") || op.starts_with("quote.")) {
    return plan_sales_op(context, operation);
  }
  if (is_any(op, {"stock.transfer", "journal.create", "wht.itax_csv", "payroll.file"}) ||
      op.starts_with("asset.") || op.starts_with("budget.") || op.starts_with("payment_run.")) {
    return plan_block_op(context, operation);
  }
  if (op.starts_with("bill.") || op.starts_with("po.")) return plan_purchase_op(context, operation);
  if (op.starts_with("contact.") ||
      is_any(op, {"rule.create", "recurring.create", "stock.adjust"})) {
    return plan_setup_op(context, operation);
  }
  return std::unexpected(core::out_of_coverage("This planner is not available."));
}

// The contact ids the assistant was shown under a neutral name.
class ContactAliases {
 public:
  explicit ContactAliases(BooksContext& books) : books_(books) {}

  // Walks the whole value tree and rewrites it in place, so an alias is found at any depth, for
  // example in a draft or in an element of a list. Text under any other key is left as it is.
  core::Status resolve(core::Json& value) {
    if (value.is_array()) {
      for (core::Json& element : value) TAVORO_TRY(resolve(element));
      return {};
    }
    if (!value.is_object()) return {};
    for (auto& [key, member] : value.items()) {
      // A contactId that is not text takes the other branch, where null is left alone and an
      // object or array is searched in turn.
      if (key == "contactId" && member.is_string()) {
        std::optional<std::string> real = TAVORO_TRY(real_id(member.get_ref<const std::string&>()));
        if (real) member = std::move(*real);
      } else {
        TAVORO_TRY(resolve(member));
      }
    }
    return {};
  }

 private:
  // The query is bound to the acting person, so an alias kept for another user finds nothing.
  // Without a match the result is nullopt and resolve keeps the text it was given, which lets a
  // real contact id pass through.
  core::Result<std::optional<std::string>> real_id(const std::string& alias) {
    const std::string user =
        core::ai_actor_id(books_.session_actor ? &*books_.session_actor : nullptr);
    const SqlValue row = TAVORO_TRY(query_scalar(
        books_.connection,
        "SELECT real_id FROM ai_aliases WHERE user_id=? AND kind='contact' AND alias=?",
        {user, alias}));
    if (const auto* text = std::get_if<std::string>(&row)) return *text;
    return std::nullopt;
  }

  BooksContext& books_;
};

// Zero and 51 are refused with the same TOO_LARGE code, while 1 and 50 pass. The caller supplies
// the sentence because planning and proposing word it differently.
core::Status check_operation_count(std::size_t count, std::string_view message) {
  if (count < 1 || count > kMaxPlanOperations) return std::unexpected(core::too_large(message));
  return {};
}

// Plans one operation in a fixed order: aliases, catalogue row, module switch, grants, and only
// then the domain planner. A refusal at any stage leaves the planner uncalled for this operation.
core::Status plan_one(PlannerContext& context, ContactAliases& aliases,
                      const changes::ChangeOperation& proposed) {
  Plan& plan = context.plan;
  core::Json operation = changes::change_operation_to_value(proposed);
  TAVORO_TRY(aliases.resolve(operation));
  const std::string op = TAVORO_TRY(plan_text(operation, "op"));
  const ChangeOpEntry* entry = find_change_op(op);
  if (entry == nullptr) {
    return std::unexpected(core::out_of_coverage("This operation is not available."));
  }
  if (!entry->module.empty()) {
    TAVORO_TRY(context.calls.require_module(context.books, entry->module));
    add_once(plan.blocks, entry->module);
  }
  for (std::string_view grant : entry->permissions) {
    TAVORO_TRY(ai_require_permission(context.books, grant));
  }
  add_once(plan.kinds, entry->kind);
  // kClassByEffect is 255 and would win every comparison in raise_plan_class, so it must never be
  // passed on. Rows that carry it leave the class to their domain planner.
  if (entry->action_class != kClassByEffect) raise_plan_class(plan, entry->action_class);
  // Remembers where this operation's undo entries begin. With two entries already present and two
  // more added by the planner, the group becomes {2, 3}. An operation that adds none still gets an
  // empty group, so group i belongs to operation i.
  const std::uint64_t first_undo = plan.undo.size();
  TAVORO_TRY(plan_operation(context, op, operation));
  std::vector<std::uint64_t>& group = plan.undo_groups.emplace_back();
  for (std::uint64_t i = first_undo; i < plan.undo.size(); ++i) group.push_back(i);
  return {};
}

// Needs the complete plan, since every value here is derived from the steps, lines, kinds and
// classes of all operations together.
core::Status finish_plan(Plan& plan, std::size_t operation_count) {
  // For example, 166 steps and 2 preconditions make 3 * 166 + 2 = 500 units and pass, while 167
  // steps alone make 501 and are refused.
  const std::uint64_t units = 3 * plan.steps.size() + plan.pre.size();
  if (units > kMaxPlanStepUnits) return std::unexpected(core::too_large(kPlanTooManySteps));
  changes::AiPreview& preview = plan.preview;
  preview.step_count = units;
  if (!preview.lines.empty()) preview.title = preview.lines.front().label;
  // The number counts operations, whereas kinds holds each word once, so three operations of one
  // kind read as "3 changes: " followed by a single word.
  std::string summary = std::to_string(operation_count) + " changes: ";
  for (std::size_t i = 0; i < plan.kinds.size(); ++i) {
    if (i > 0) summary += ", ";
    summary += plan.kinds[i];
  }
  preview.summary = std::move(summary);
  // The class may still be the initial Draft, which raise_plan_class never listed if no operation
  // raised it; adding it here keeps the plan's own class among the listed ones.
  if (std::ranges::find(preview.classes, preview.action_class) == preview.classes.end()) {
    preview.classes.push_back(preview.action_class);
  }
  if (!preview.reversible) preview.classes.push_back(AiActionClass::Irreversible);
  return {};
}

// Counted as characters, not bytes: UTF-8 continuation bytes are not counted.
std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

}  // namespace

// The plan's class never goes down, and std::max relies on the enumerators being declared in
// rising order. The list still gains a class lower than the current one, so it shows everything
// the plan involves.
void raise_plan_class(Plan& plan, AiActionClass action_class) {
  changes::AiPreview& preview = plan.preview;
  preview.action_class = std::max(preview.action_class, action_class);
  if (std::ranges::find(preview.classes, action_class) == preview.classes.end()) {
    preview.classes.push_back(action_class);
  }
}

core::Result<core::Json> resolve_contact_aliases(BooksContext& books, core::Json operation) {
  ContactAliases aliases(books);
  TAVORO_TRY(aliases.resolve(operation));
  return operation;
}

core::Result<Plan> draft_change_plan(BooksContext& books, const PlannerCalls& calls,
                                     std::span<const changes::ChangeOperation> operations) {
  const bool enabled = TAVORO_TRY(ai_enabled(books));
  // The switch is read before the operation count, so switched-off books answer MODULE_OFF even
  // for an empty list.
  if (!enabled) {
    return std::unexpected(
        core::EngineError{"MODULE_OFF", "The assistant is switched off for these books."});
  }
  TAVORO_TRY(check_operation_count(operations.size(), kPlanOperationCount));
  Plan plan = initial_plan();
  // The context holds a reference to the local plan, so what the domain planners write lands in
  // the value returned below.
  PlannerContext context{books, calls, plan};
  ContactAliases aliases(books);
  for (const changes::ChangeOperation& operation : operations) {
    TAVORO_TRY(plan_one(context, aliases, operation));
  }
  TAVORO_TRY(finish_plan(plan, operations.size()));
  // Runs after every operation has been planned, when no further reads will be added.
  narrow_plan_reads(plan);
  return plan;
}

core::Result<Plan> plan_change_set(BooksContext& books, const PlannerCalls& calls,
                                   std::span<const changes::ChangeOperation> operations) {
  Plan plan = TAVORO_TRY(draft_change_plan(books, calls, operations));
  TAVORO_TRY(run_preview_rollback(books, calls, plan));
  return plan;
}

core::Result<core::Json> ai_plan_preview(BooksContext& books, const PlannerCalls& calls,
                                         std::span<const core::Json> args) {
  // A missing argument becomes JSON null and goes through the same reader as a malformed one. The
  // conditional yields a temporary in both cases, which the reference keeps alive to the end of
  // the function.
  const core::Json& list = args.empty() ? core::Json() : args.front();
  auto operations = changes::read_change_operations(list);
  if (!operations) return std::unexpected(core::fields_error());
  const Plan plan = TAVORO_TRY(plan_change_set(books, calls, *operations));
  return changes::ai_preview_to_value(plan.preview);
}

core::Status check_propose_sizes(const ProposalSize& proposal) {
  // The count is tested first, and the || below then skips measuring the messages when there are
  // already too many.
  const bool too_many = proposal.typed_messages.size() > kMaxTypedMessages;
  if (too_many || std::ranges::any_of(proposal.typed_messages, [](const std::string& message) {
        return character_count(message) > kMaxTypedMessageChars;
      })) {
    return std::unexpected(core::too_large(kTypedMessagesTooLarge));
  }
  TAVORO_TRY(require_text_within(proposal.call_id, kMaxProposalTextBytes));
  TAVORO_TRY(require_text_within(proposal.title, kMaxProposalTextBytes));
  if (proposal.thread_id)
    TAVORO_TRY(require_text_within(*proposal.thread_id, kMaxProposalTextBytes));
  if (proposal.turn_id) TAVORO_TRY(require_text_within(*proposal.turn_id, kMaxProposalTextBytes));
  return check_operation_count(proposal.operation_count, kProposalOperationCount);
}

core::Result<core::Json> check_propose_limits(BooksContext& books, const ProposalSize& proposal,
                                              const ProposalBody& propose) {
  // Sizes are checked outside the transaction, so an oversized proposal is refused without opening
  // one.
  TAVORO_TRY(check_propose_sizes(proposal));
  core::Json reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The transaction callback can only return a Status, so the body's answer leaves through the
    // captured reply, which is returned only once write_transaction has succeeded.
    reply = TAVORO_TRY(propose(inner));
    return {};
  }));
  return reply;
}

}  // namespace tavoro::db
