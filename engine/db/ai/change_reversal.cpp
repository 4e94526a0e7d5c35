#include "db/ai/change_reversal.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "changes/proposal_records.hpp"
#include "changes/receipt_records.hpp"
#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/result_checks.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using changes::AiCreatedRecord;
using changes::Plan;
using changes::Undo;

constexpr std::string_view kReversalSummary = "Recorded reversal of this change only";
constexpr std::string_view kChangedSince = " was changed after this action.";

// How a created record's reversal method takes its arguments after the id.
enum class ReversalArgs : std::uint8_t {
  IdOnly,
  Note,         // id, note
  Today,        // id, today
  TodayNote,    // id, today, note
  RecordDate,   // id, the record's date or null
  CancelNote,   // id, true, note
  EntryObject,  // {entryId: id, note}
};

struct CreatedReversal {
  std::string_view method;
  ReversalArgs args;
  std::string_view note;
};

constexpr std::array<CreatedReversal, 13> kCreatedReversals{{
    {"undoAssetEntry", ReversalArgs::EntryObject, "Undo assistant asset movement"},
    {"undoDepreciation", ReversalArgs::Note, "Undo assistant depreciation"},
    {"cancelPaymentRun", ReversalArgs::TodayNote, "Undo assistant payment run"},
    {"aiUndoStockTransferEvent", ReversalArgs::Today, ""},
    {"reverseEntry", ReversalArgs::Today, ""},
    {"discardApprovalJournal", ReversalArgs::Note, "Undo assistant journal"},
    {"voidInvoice", ReversalArgs::Note, "Undo assistant change"},
    {"undoInvoicePayment", ReversalArgs::RecordDate, ""},
    {"voidBill", ReversalArgs::TodayNote, "Undo assistant change"},
    {"undoGoodsReceipt", ReversalArgs::TodayNote, "Undo assistant change"},
    {"undoBillPayment", ReversalArgs::Today, ""},
    {"cancelRequest", ReversalArgs::Note, "Undo assistant request"},
    {"closePurchaseOrder", ReversalArgs::CancelNote, "Undo assistant order"},
}};

constexpr std::string_view kInverseMoveNote = "Undo assistant movement by inverse quantity";

// A trial run refused for these reasons would refuse the undo's apply too, so
// the whole undo is refused rather than a group quietly left out.
constexpr std::array<std::string_view, 4> kUndoEndingCodes{"NO_PERMISSION", "AI_CEILING",
                                                           "MODULE_OFF", "STORAGE_ERROR"};

// The change's receipt, read only while the change is applied.
core::Result<changes::Applied> applied_receipt(BooksContext& books, std::string_view change_id,
                                               std::string_view user) {
  TAVORO_TRY(require_text_within(change_id, kAiIdLimit));
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT status,receipt FROM ai_changesets WHERE id=? AND user_id=?",
      {std::string(change_id), std::string(user)}));
  if (!row) return std::unexpected(core::not_found(kChangeNotFound));
  const std::string_view word = TAVORO_TRY(row_str(*row, "status"));
  const changes::ChangeStatus status = TAVORO_TRY(read_change_status(word));
  if (status != changes::ChangeStatus::Applied) {
    return std::unexpected(core::change_conflict(kOnlyAppliedUndone));
  }
  const std::string_view text = TAVORO_TRY(row_str(*row, "receipt"));
  auto receipt = changes::read_applied(text);
  if (!receipt) return std::unexpected(core::storage_error());
  for (const std::vector<std::uint64_t>& group : receipt->undo_groups) {
    if (std::ranges::any_of(group, [&](std::uint64_t i) { return i >= receipt->undo.size(); })) {
      return std::unexpected(core::storage_error());
    }
  }
  return std::move(*receipt);
}

// Today in the books' zone, read once the first reversal needs a date, so
// that every date of one undo is the same day.
class UndoToday {
 public:
  UndoToday(BooksContext& books, const AiEngineCall& call) : books_(books), call_(call) {}

  core::Result<core::Json> date() {
    if (!today_) today_ = TAVORO_TRY(ai_today(books_, call_));
    return core::Json(*today_);
  }

 private:
  BooksContext& books_;
  const AiEngineCall& call_;
  std::optional<std::string> today_;
};

core::Result<changes::Step> created_reversal_step(std::string_view method,
                                                  const AiCreatedRecord& record, UndoToday& today) {
  changes::Step step{std::string(method), {core::Json(record.id)}};
  const auto found = std::ranges::find(kCreatedReversals, method, &CreatedReversal::method);
  if (found == kCreatedReversals.end()) return step;
  switch (found->args) {
    case ReversalArgs::IdOnly:
      break;
    case ReversalArgs::Note:
      step.args.emplace_back(found->note);
      break;
    case ReversalArgs::Today: {
      core::Json date = TAVORO_TRY(today.date());
      step.args.push_back(std::move(date));
      break;
    }
    case ReversalArgs::TodayNote: {
      core::Json date = TAVORO_TRY(today.date());
      step.args.push_back(std::move(date));
      step.args.emplace_back(found->note);
      break;
    }
    case ReversalArgs::RecordDate:
      step.args.push_back(record.date ? core::Json(*record.date) : core::Json(nullptr));
      break;
    case ReversalArgs::CancelNote:
      step.args.emplace_back(true);
      step.args.emplace_back(found->note);
      break;
    case ReversalArgs::EntryObject:
      step.args = {core::Json{{"entryId", record.id}, {"note", found->note}}};
      break;
  }
  return step;
}

// Whole units stay whole numbers; a fraction of a unit is kept as one.
core::Json milli_quantity(std::int64_t milli) {
  const std::uint64_t size =
      milli < 0 ? 0 - static_cast<std::uint64_t>(milli) : static_cast<std::uint64_t>(milli);
  if (size % 1000 == 0) return core::Json(size / 1000);
  return core::Json(static_cast<double>(size) / 1000.0);
}

// The movement that takes a created stock movement's quantity back; nothing
// for a movement that records neither its entry nor its item and quantity.
core::Result<std::optional<changes::Step>> stock_reversal_step(const AiCreatedRecord& record,
                                                               UndoToday& today) {
  core::Json date = TAVORO_TRY(today.date());
  if (record.entry_id) return changes::Step{"reverseEntry", {core::Json(*record.entry_id), date}};
  if (!record.item_id || !record.quantity_milli) return std::nullopt;
  const std::int64_t milli = *record.quantity_milli;
  core::Json move = {{"itemId", *record.item_id},
                     {"date", std::move(date)},
                     {"kind", milli > 0 ? "discard" : "return_in"},
                     {"quantity", milli_quantity(milli)},
                     {"note", kInverseMoveNote},
                     {"confirmOversell", true}};
  return changes::Step{"recordStockMove", {std::move(move)}};
}

class ReversalPlanner {
 public:
  ReversalPlanner(BooksContext& books, const AiEngineCalls& calls, std::string_view change_id,
                  const changes::Applied& receipt, Plan& plan)
      : books_(books),
        calls_(calls),
        change_id_(change_id),
        receipt_(receipt),
        plan_(plan),
        today_(books, calls.context_reads) {}

  // A guard that still reads as at the apply becomes a precondition of the
  // undo; one that does not marks its record as changed since.
  core::Status check_guards() {
    for (const changes::Assertion& guard : receipt_.guards) {
      const core::Json value = TAVORO_TRY(evaluate_assertion(books_, calls_.call, guard));
      if (run_values_equal(value, guard.expected)) {
        plan_.pre.push_back(guard);
      } else {
        changed_.push_back(&guard);
      }
    }
    return {};
  }

  // The last operation is undone first, and within it the last step first.
  // Each group is kept only if the books take its steps after those kept
  // before it. The steps run alike however often they are run, so when the
  // books take every group at once, each group's own trial would pass too, and
  // one run stands for them all; otherwise each group is tried in turn.
  core::Status plan_groups() {
    const Plan before = plan_;
    TAVORO_TRY(build_groups(false));
    if (plan_.steps.empty()) return {};
    Plan trial = plan_;
    if (run_preview_rollback(books_, calls_, trial)) return {};
    plan_ = before;
    return build_groups(true);
  }

 private:
  core::Status build_groups(bool try_each) {
    for (auto group = receipt_.undo_groups.rbegin(); group != receipt_.undo_groups.rend();
         ++group) {
      TAVORO_TRY(plan_group(*group, try_each));
    }
    return {};
  }

  core::Status plan_group(const std::vector<std::uint64_t>& group, bool try_each) {
    const std::size_t start = plan_.steps.size();
    for (auto index = group.rbegin(); index != group.rend(); ++index) {
      const Undo& undo = receipt_.undo[static_cast<std::size_t>(*index)];
      if (const auto* restore = std::get_if<Undo::Restore>(&undo.entry)) {
        if (changed_since(*restore)) {
          plan_.steps.resize(start);
          note(restore->step.method + std::string(kChangedSince));
          return {};
        }
        plan_.steps.push_back(restore->step);
      } else if (const auto* created = std::get_if<Undo::Created>(&undo.entry)) {
        TAVORO_TRY(reverse_created(*created));
      } else if (const auto* stock = std::get_if<Undo::StockDelta>(&undo.entry)) {
        TAVORO_TRY(reverse_stock(*stock));
      } else {
        plan_.preview.irreversible.push_back(std::get<Undo::NotUndone>(undo.entry).reason);
      }
    }
    if (!try_each || plan_.steps.size() == start) return {};
    return try_group(start);
  }

  // The steps so far run in a write that rolls back; a group the books no
  // longer take is left out with the books' own reason.
  core::Status try_group(std::size_t start) {
    Plan trial = plan_;
    const core::Status previewed = run_preview_rollback(books_, calls_, trial);
    if (previewed) return {};
    if (std::ranges::find(kUndoEndingCodes, previewed.error().code) != kUndoEndingCodes.end()) {
      return previewed;
    }
    plan_.steps.resize(start);
    note(previewed.error().message);
    return {};
  }

  core::Status reverse_created(const Undo::Created& created) {
    for (auto record = receipt_.created.rbegin(); record != receipt_.created.rend(); ++record) {
      if (record->step != created.step || record->table != created.table) continue;
      changes::Step step = TAVORO_TRY(created_reversal_step(created.method, *record, today_));
      if (step.method == "voidBill") TAVORO_TRY(warn_of_paid_bill(record->id));
      plan_.steps.push_back(std::move(step));
    }
    return {};
  }

  core::Status reverse_stock(const Undo::StockDelta& stock) {
    for (auto record = receipt_.created.rbegin(); record != receipt_.created.rend(); ++record) {
      if (record->step != stock.step || record->table != "stock_moves") continue;
      std::optional<changes::Step> step = TAVORO_TRY(stock_reversal_step(*record, today_));
      if (step) plan_.steps.push_back(std::move(*step));
    }
    return {};
  }

  // The undo allows what happened since; the person is told before the tap
  // what it does to it. A bill paid since it was made is voided all the same,
  // and what was paid on it stays with the supplier as credit.
  core::Status warn_of_paid_bill(const std::string& bill_id) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books_.connection,
        "SELECT b.number,(SELECT COALESCE(SUM(a.amount),0) FROM bill_payments a JOIN "
        "supplier_payments p ON p.id=a.payment_id JOIN entry_state s ON s.entry_id=p.entry_id "
        "AND s.live=1 WHERE a.bill_id=b.id) AS paid FROM bills b WHERE b.id=?",
        {bill_id}));
    if (!row) return {};
    const std::int64_t paid = TAVORO_TRY(row_int(*row, "paid"));
    if (paid < 1) return {};
    const std::string number = TAVORO_TRY(row_string(*row, "number"));
    plan_.preview.warnings.push_back(number + " has " + core::format_amount_text(paid) +
                                     " paid since. Undoing voids it, and the " +
                                     core::format_amount_text(paid) +
                                     " paid becomes credit with the supplier.");
    return {};
  }

  bool changed_since(const Undo::Restore& restore) const {
    return std::ranges::any_of(changed_, [&](const changes::Assertion* guard) {
      return guard->method == restore.guard_method &&
             run_value_lists_equal(guard->args, restore.guard_args);
    });
  }

  void note(std::string_view why) {
    plan_.preview.irreversible.push_back(std::string(change_id_) + ": " + std::string(why));
  }

  BooksContext& books_;
  const AiEngineCalls& calls_;
  std::string_view change_id_;
  const changes::Applied& receipt_;
  Plan& plan_;
  UndoToday today_;
  std::vector<const changes::Assertion*> changed_;
};

Plan undo_plan_of(const Plan& stored) {
  Plan plan;
  changes::AiPreview& preview = plan.preview;
  preview.title = "Undo " + stored.preview.title;
  preview.summary = std::string(kReversalSummary);
  preview.action_class = changes::AiActionClass::Post;
  preview.classes = {changes::AiActionClass::Post};
  preview.approval_required = true;
  preview.reversible = false;
  preview.tainted = stored.preview.tainted;
  preview.taint_sources = stored.preview.taint_sources;
  plan.kinds = stored.kinds;
  plan.blocks = stored.blocks;
  return plan;
}

}  // namespace

core::Result<Plan> plan_change_reversal(BooksContext& books, const AiEngineCalls& calls,
                                        std::string_view change_id) {
  const std::string user = TAVORO_TRY(acting_change_user(books));
  const changes::Applied receipt = TAVORO_TRY(applied_receipt(books, change_id, user));
  const changes::StoredChange stored = TAVORO_TRY(load_stored_change(books, change_id, user));
  Plan plan = undo_plan_of(stored.plan);
  ReversalPlanner planner(books, calls, change_id, receipt, plan);
  TAVORO_TRY(planner.check_guards());
  TAVORO_TRY(planner.plan_groups());
  plan.preview.step_count = 3 * plan.steps.size() + plan.pre.size();
  if (plan.preview.step_count > kMaxPlanStepUnits) {
    return std::unexpected(core::too_large(kUndoChangeTooLarge));
  }
  if (!plan.steps.empty()) plan.completed_undo = {std::string(change_id)};
  return plan;
}

}  // namespace tavoro::db
