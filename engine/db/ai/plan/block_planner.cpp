/*
 * Turns one block operation into the steps of a change plan. plan_block_op picks a planner by the
 * operation's `op` text, and the planner reads the records concerned, converts the amounts, pushes
 * steps that name book methods, and adds an undo and a preview line. Everything gathers in the one
 * PlannerContext passed along. The first failure returns at once and leaves in the context what
 * was already pushed, so a plan is complete only when the planner answers success.
 */
#include "db/ai/plan/block_planner.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/plan/block_operations.hpp"
#include "db/ai/plan/planner_lookups.hpp"

namespace tavoro::db {
namespace {

using core::json_member_or_null;

// The refusal in require_line_list spells this number out in words, so the two have to change
// together.
constexpr std::size_t kMaxBlockLines = 50;

// Shared by the asset methods whose result is undone through undoAssetEntry. The step number ties
// the undo to the entries that very step creates, so it has to be taken from the push.
// Depreciation does not come through here because it is undone as a run.
core::Status push_asset_movement(PlannerContext& context, std::string_view method,
                                 core::Json argument) {
  const std::size_t step = TAVORO_TRY(push_plan_step(context, method, {std::move(argument)}));
  push_undo_created(context, step, "entries", "undoAssetEntry");
  return {};
}

// One amount that cannot be read fails the whole list. The other members are carried over as
// given, null when absent, and left to saveBudget.
core::Result<core::Json> budget_lines(const core::Json& draft) {
  const core::Json lines = TAVORO_TRY(require_line_list(draft, "lines"));
  core::Json converted = core::Json::array();
  for (const core::Json& line : lines) {
    const core::Amount amount = TAVORO_TRY(plan_money(line, "amount"));
    converted.push_back(core::Json{{"accountId", json_member_or_null(line, "accountId")},
                                   {"month", json_member_or_null(line, "month")},
                                   {"branch", json_member_or_null(line, "branch")},
                                   {"amount", amount}});
  }
  return converted;
}

// The pointer leads into `budgets`, so the caller must keep that value alive while using it. Null
// means that no budget has this id or that the value is not a list.
const core::Json* listed_budget(const core::Json& budgets, std::string_view id) {
  if (!budgets.is_array()) return nullptr;
  for (const core::Json& budget : budgets) {
    if (json_member_or_null(budget, "id") == id) return &budget;
  }
  return nullptr;
}

}  // namespace

core::Result<core::Json> require_line_list(const core::Json& holder, std::string_view field) {
  core::Json lines = json_member_or_null(holder, field);
  // A missing field reads as null and gets the same answer as a long list, so an operation without
  // lines must still send []. Fifty elements pass, fifty-one do not.
  if (!lines.is_array() || lines.size() > kMaxBlockLines) {
    return std::unexpected(core::too_large("Use at most fifty lines."));
  }
  return lines;
}

core::Status read_asset_register(PlannerContext& context, std::optional<std::string_view> asset) {
  const std::string today = TAVORO_TRY(ai_today(context.books, context.calls.context_reads));
  // A movement of one asset reads that asset alone; a run of depreciation
  // the register it runs over.
  core::Json filter{{"asAt", today}};
  // For asset "a1" the filter becomes {"asAt": today, "ids": ["a1"]}; without an asset it stays at
  // the date alone.
  if (asset) filter["ids"] = core::Json::array({*asset});
  TAVORO_TRY(plan_read(context, "assetRegister", {std::move(filter)}));
  if (asset) TAVORO_TRY(plan_read(context, "assetHistory", {core::Json(*asset)}));
  return {};
}

core::Status plan_asset_create(PlannerContext& context, const core::Json& op) {
  const core::Json draft = json_member_or_null(op, "draft");
  // A new asset changes none of the register's: the register is not read, only
  // the class and the account the draft names.
  TAVORO_TRY(plan_read(context, "assetClasses", records_of(member_texts(draft, "classId"))));
  TAVORO_TRY(plan_read(context, "listAccounts", records_of(member_texts(draft, "fundingAccount"))));
  // Stays null when the draft gives no residual, so createAsset receives "not given" rather than
  // an amount of zero.
  core::Json residual;
  if (!json_member_or_null(draft, "residual").is_null()) {
    residual = TAVORO_TRY(plan_money(draft, "residual"));
  }
  const core::Amount cost = TAVORO_TRY(plan_positive_money(draft, "cost"));
  // `opening` is fixed to false and is not taken from the draft, so an operation cannot use it to
  // enter an opening asset.
  TAVORO_TRY(push_asset_movement(
      context, "createAsset",
      core::Json{{"name", json_member_or_null(draft, "name")},
                 {"classId", json_member_or_null(draft, "classId")},
                 {"acquisitionDate", json_member_or_null(draft, "acquisitionDate")},
                 {"cost", cost},
                 {"residual", std::move(residual)},
                 {"fundingAccount", json_member_or_null(draft, "fundingAccount")},
                 {"branch", json_member_or_null(draft, "branch")},
                 {"notes", json_member_or_null(draft, "notes")},
                 {"opening", false}}));
  const std::string name = TAVORO_TRY(plan_text(draft, "name"));
  push_preview_line(context, "Acquire asset", std::nullopt, name);
  return {};
}

core::Status plan_asset_depreciate_period(PlannerContext& context, const core::Json& op) {
  // No asset is named because a run goes over the register as a whole: a movement of any asset in
  // it matters to this plan.
  TAVORO_TRY(read_asset_register(context, std::nullopt));
  TAVORO_TRY(plan_read(context, "depreciationRuns", {}));
  // The list is required even when nothing is overridden; it is then empty, and the step gets an
  // empty `overrides`.
  const core::Json overrides = TAVORO_TRY(require_line_list(op, "overrides"));
  core::Json converted = core::Json::array();
  for (const core::Json& override : overrides) {
    const core::Amount amount = TAVORO_TRY(plan_money(override, "amount"));
    converted.push_back(core::Json{{"assetId", json_member_or_null(override, "assetId")},
                                   {"amount", amount},
                                   {"note", json_member_or_null(override, "note")}});
  }
  const std::size_t step =
      TAVORO_TRY(push_plan_step(context, "runDepreciation",
                                {core::Json{{"period", json_member_or_null(op, "period")},
                                            {"overrides", std::move(converted)}}}));
  // The undo names the run rather than its entries, so undoDepreciation takes back the whole
  // period's run at once.
  push_undo_created(context, step, "asset_runs", "undoDepreciation");
  const std::string period = TAVORO_TRY(plan_text(op, "period"));
  push_preview_line(context, "Post depreciation", std::nullopt, period);
  return {};
}

core::Status plan_asset_dispose(PlannerContext& context, const core::Json& op) {
  // The id is read as text before anything else because the register read is narrowed to it.
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  TAVORO_TRY(read_asset_register(context, id));
  const core::Amount proceeds = TAVORO_TRY(plan_money(op, "proceeds"));
  TAVORO_TRY(push_asset_movement(
      context, "disposeAsset",
      core::Json{{"assetId", id},
                 {"date", json_member_or_null(op, "date")},
                 {"proceeds", proceeds},
                 {"proceedsAccount", json_member_or_null(op, "proceedsAccount")},
                 {"writeOff", json_member_or_null(op, "writeOff")},
                 {"note", json_member_or_null(op, "note")}}));
  push_preview_line(context, "Dispose asset", std::nullopt, "Recorded asset movement");
  return {};
}

core::Status plan_asset_transfer(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  // The same path as a disposal, without an amount to convert.
  TAVORO_TRY(read_asset_register(context, id));
  TAVORO_TRY(push_asset_movement(context, "transferAsset",
                                 core::Json{{"assetId", id},
                                            {"date", json_member_or_null(op, "date")},
                                            {"branch", json_member_or_null(op, "branch")},
                                            {"note", json_member_or_null(op, "note")}}));
  push_preview_line(context, "Transfer asset", std::nullopt, "Recorded asset movement");
  return {};
}

// A new budget is created first and saved by reference to it; undoing leaves
// it as an empty draft. An existing one is saved over and undone by saving it
// back as it was read.
core::Status plan_budget_save(PlannerContext& context, const core::Json& op) {
  const core::Json draft = json_member_or_null(op, "draft");
  const core::Json draft_id = json_member_or_null(draft, "id");
  // The budget saved over, read by its id; a new one names none, and the read
  // holds the grant to see budgets.
  const core::Json budgets =
      TAVORO_TRY(plan_read(context, "budgets", records_of(member_texts(draft, "id"))));
  // `reference` is the id the save step uses, and `restored` is the record the undo saves back.
  // Both branches below must fill both.
  core::Json reference;
  core::Json restored;
  // Only a text id means an existing budget; a null or absent one takes the other branch and
  // creates a budget.
  if (draft_id.is_string()) {
    const core::Json* budget = listed_budget(budgets, draft_id.get<std::string>());
    if (budget == nullptr) return std::unexpected(core::not_found("Choose an existing budget."));
    // The save step carries no year, so a changed one would be dropped without a word. A draft for
    // 2026 over a budget of 2025 is refused instead.
    if (json_member_or_null(*budget, "year") != json_member_or_null(draft, "year")) {
      return std::unexpected(core::invalid_input("Keep the existing budget year."));
    }
    reference = json_member_or_null(*budget, "id");
    restored = core::Json::object();
    // The same five fields the save step below sends. The status is the one that was read, so
    // undoing also brings back a status other than draft.
    for (const std::string_view field : {"id", "name", "status", "lines", "note"}) {
      restored[std::string(field)] = json_member_or_null(*budget, field);
    }
  } else {
    const std::size_t created =
        TAVORO_TRY(push_plan_step(context, "createBudget",
                                  {core::Json{{"name", json_member_or_null(draft, "name")},
                                              {"year", json_member_or_null(draft, "year")}}}));
    // The new budget has no id while the plan is being made; this stands for the id that the
    // create step will return, and so must come after that push.
    reference = step_result_id(created);
    restored = core::Json{{"id", reference},
                          {"name", json_member_or_null(draft, "name")},
                          {"status", "draft"},
                          {"lines", core::Json::array()},
                          {"note", "Undone assistant budget; empty draft retained."}};
  }
  core::Json lines = TAVORO_TRY(budget_lines(draft));
  // Both branches meet here. The status is always draft, so saving over a budget with another
  // status turns it back into a draft.
  TAVORO_TRY(push_plan_step(context, "saveBudget",
                            {core::Json{{"id", reference},
                                        {"name", json_member_or_null(draft, "name")},
                                        {"status", "draft"},
                                        {"lines", std::move(lines)},
                                        {"note", json_member_or_null(draft, "note")}}}));
  // The undo is again a saveBudget, and named_by points it at the budget that `reference` means,
  // existing or newly created.
  push_undo_restore(context, "saveBudget", {std::move(restored)}, "budgets", {named_by(reference)});
  const std::string name = TAVORO_TRY(plan_text(draft, "name"));
  push_preview_line(context, "Save budget draft", std::nullopt, name);
  context.plan.preview.interpretation.emplace_back(
      "Saved as a draft. Review and approve the budget in Budgets.");
  return {};
}

core::Status plan_block_op(PlannerContext& context, const core::Json& operation) {
  using Planner = core::Status (*)(PlannerContext&, const core::Json&);
  // A new operation needs a row here and a planner of this signature. Names are matched whole and
  // with case, so "Budget.save" finds nothing.
  static constexpr std::pair<std::string_view, Planner> kBlockPlanners[] = {
      {"asset.create", plan_asset_create},
      {"asset.depreciate_period", plan_asset_depreciate_period},
      {"asset.dispose", plan_asset_dispose},
      {"asset.transfer", plan_asset_transfer},
      {"budget.save", plan_budget_save},
      {"payment_run.create", plan_payment_run_create},
      {"payment_run.submit", plan_payment_run_submit},
      {"payment_run.file", plan_payment_run_file},
      {"payment_run.mark_paid", plan_payment_run_mark_paid},
      {"payroll.file", plan_payroll_file},
      {"wht.itax_csv", plan_wht_itax_csv},
      {"stock.transfer", plan_stock_transfer},
      {"journal.create", plan_journal_create},
  };
  const std::string op = TAVORO_TRY(plan_text(operation, "op"));
  for (const auto& [name, planner] : kBlockPlanners) {
    // "budget.save", for instance, passes four rows and calls plan_budget_save with the whole
    // operation, `op` included.
    if (op == name) return planner(context, operation);
  }
  // Reached when no row matches; nothing has been read or pushed by then.
  return std::unexpected(core::out_of_coverage("This block action is unavailable."));
}

}  // namespace tavoro::db
