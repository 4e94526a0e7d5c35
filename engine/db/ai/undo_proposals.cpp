#include "db/ai/undo_proposals.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/change_decisions.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/change_reversal.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using changes::AiChangeRecord;
using changes::AiChangeSave;
using changes::ChangeStatus;
using changes::Plan;

constexpr std::string_view kUndoCallPrefix = "undo:";
constexpr std::string_view kTurnUndoCallPrefix = "undo-turn:";
constexpr std::string_view kTurnUndoTitle = "Undo this turn";
constexpr std::string_view kNothingToUndo = "Nothing to undo";
constexpr std::string_view kNothingToUndoSummary =
    "No records will change. See Not undone for the reasons.";
constexpr std::size_t kMaxTurnUndoChanges = 200;

template <class T>
void append_to(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The first plan is the base; of the others only what they reverse, check and
// note is kept, in their order.
void merge_reversal(Plan& merged, const Plan& more) {
  append_to(merged.steps, more.steps);
  append_to(merged.pre, more.pre);
  append_to(merged.preview.classes, more.preview.classes);
  append_to(merged.preview.irreversible, more.preview.irreversible);
  append_to(merged.preview.warnings, more.preview.warnings);
  append_to(merged.kinds, more.kinds);
  append_to(merged.blocks, more.blocks);
  append_to(merged.completed_undo, more.completed_undo);
  merged.preview.tainted = merged.preview.tainted || more.preview.tainted;
}

// The earlier undo changes of one change: the newest still open, and how many
// there are, which numbers the next one.
struct EarlierUndos {
  std::optional<std::string> open;  // proposed, stale, failed or applied
  std::size_t count = 0;
};

core::Result<EarlierUndos> earlier_undos(BooksContext& books, std::string_view user,
                                         std::string_view first_call, std::string_view numbered) {
  // Both sides of the prefix test count characters, so an id beyond ASCII
  // still finds its numbered undo changes.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,status FROM ai_changesets WHERE user_id=? AND (call_id=? OR "
      "substr(call_id,1,length(?))=?) ORDER BY created_at DESC,rowid DESC",
      {std::string(user), std::string(first_call), std::string(numbered), std::string(numbered)}));
  EarlierUndos earlier;
  earlier.count = rows.size();
  for (const RowMap& row : rows) {
    const std::string_view word = TAVORO_TRY(row_str(row, "status"));
    const ChangeStatus status = TAVORO_TRY(read_change_status(word));
    if (status == ChangeStatus::Rejected || status == ChangeStatus::Undone) continue;
    earlier.open = TAVORO_TRY(row_string(row, "id"));
    break;
  }
  return earlier;
}

core::Result<AiChangeRecord> store_undo(BooksContext& books, const AiEngineCalls& calls,
                                        const AiChangeSave& request,
                                        const std::vector<std::string>& undo_of) {
  const Plan plan = TAVORO_TRY(plan_turn_undo(books, calls, undo_of));
  return insert_ai_change(books, request, plan, undo_of);
}

}  // namespace

core::Result<Plan> plan_turn_undo(BooksContext& books, const AiEngineCalls& calls,
                                  std::span<const std::string> change_ids) {
  const bool enabled = TAVORO_TRY(ai_enabled(books));
  if (!enabled) {
    return std::unexpected(
        core::EngineError{"MODULE_OFF", "The assistant is switched off for these books."});
  }
  if (change_ids.empty()) return std::unexpected(core::internal_error("an undo of no change"));
  Plan merged = TAVORO_TRY(plan_change_reversal(books, calls, change_ids.front()));
  for (const std::string& id : change_ids.subspan(1)) {
    const Plan more = TAVORO_TRY(plan_change_reversal(books, calls, id));
    merge_reversal(merged, more);
  }
  changes::AiPreview& preview = merged.preview;
  if (change_ids.size() >= 2) preview.title = std::string(kTurnUndoTitle);
  preview.step_count = 3 * merged.steps.size() + merged.pre.size();
  if (preview.step_count > kMaxPlanStepUnits) {
    return std::unexpected(core::too_large(kUndoTurnTooLarge));
  }
  if (merged.steps.empty()) {
    preview.title = std::string(kNothingToUndo);
    preview.summary = std::string(kNothingToUndoSummary);
  }
  TAVORO_TRY(run_preview_rollback(books, calls, merged, PreviewWarnings::BelowZero));
  return merged;
}

core::Result<AiChangeRecord> propose_change_undo(BooksContext& books, const AiEngineCalls& calls,
                                                 std::string_view change_id) {
  const std::optional<core::EngineError> missing =
      TAVORO_TRY(change_missing_here(books, change_id));
  if (missing) return std::unexpected(*missing);
  const AiChangeRecord change = TAVORO_TRY(ai_change_reply(books, change_id));
  const std::string user = TAVORO_TRY(acting_change_user(books));
  const std::string first_call = std::string(kUndoCallPrefix) + change.id;
  const std::string numbered = first_call + ":";
  const EarlierUndos earlier = TAVORO_TRY(earlier_undos(books, user, first_call, numbered));
  if (earlier.open) return ai_change_reply(books, *earlier.open);

  AiChangeSave request;
  request.call_id = earlier.count == 0 ? first_call : numbered + std::to_string(earlier.count + 1);
  request.title = "Undo " + change.request.title;
  request.operations = change.request.operations;
  request.typed_messages = change.request.typed_messages;
  request.thread_id = change.request.thread_id;
  request.turn_id = change.request.turn_id;
  return store_undo(books, calls, request, {change.id});
}

core::Result<AiChangeRecord> propose_turn_undo(BooksContext& books, const AiEngineCalls& calls,
                                               std::string_view turn_id) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  const std::string turn_call = std::string(kTurnUndoCallPrefix) + std::string(turn_id);
  const SqlValue made = TAVORO_TRY(
      query_scalar(books.connection, "SELECT id FROM ai_changesets WHERE call_id=? AND user_id=?",
                   {turn_call, user}));
  if (const auto* id = std::get_if<std::string>(&made)) return ai_change_reply(books, *id);

  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM ai_changesets WHERE user_id=? AND turn_id=? AND status='applied' "
      "ORDER BY created_at DESC,rowid DESC LIMIT 201",
      {user, std::string(turn_id)}));
  if (rows.size() > kMaxTurnUndoChanges) {
    return std::unexpected(core::too_large(kUndoTurnTooLarge));
  }
  if (rows.empty()) return std::unexpected(core::not_found(kNoAppliedTurnChanges));
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    ids.push_back(std::move(id));
  }
  const AiChangeRecord newest = TAVORO_TRY(ai_change_reply(books, ids.front()));

  AiChangeSave request;
  request.call_id = turn_call;
  request.title = std::string(kTurnUndoTitle);
  request.operations = newest.request.operations;
  request.thread_id = newest.request.thread_id;
  request.turn_id = std::string(turn_id);
  return store_undo(books, calls, request, ids);
}

core::Result<core::Json> ai_change_undo_method(BooksContext& books, const AiEngineCalls& calls,
                                               std::span<const core::Json> args) {
  const std::string change_id = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  return change_record_in_write(
      books, [&](BooksContext& inner) { return propose_change_undo(inner, calls, change_id); });
}

core::Result<core::Json> ai_turn_undo_method(BooksContext& books, const AiEngineCalls& calls,
                                             std::span<const core::Json> args) {
  const std::string turn_id = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  TAVORO_TRY(require_text_within(turn_id, kAiIdLimit));
  return change_record_in_write(
      books, [&](BooksContext& inner) { return propose_turn_undo(inner, calls, turn_id); });
}

}  // namespace tavoro::db
