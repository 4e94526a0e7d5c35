// requestStockMove.
#include "db/stock/requests/stock_move_requests.hpp"

#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/write_transaction.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Answers requestStockMove along one of two paths. Movements that may_wait_for_approval leaves out
// go straight to the recorder; the rest are first recorded inside a write that is rolled back, and
// the value of that trial is what an approval policy is looked up by. With a policy, the input is
// stored as JSON together with the value; without one, the real recording follows. On final
// approval the registered hook reads the JSON back and records the movement, so
// stock_move_input_json and read_stock_move_input have to stay in step.
constexpr std::string_view kStockAdjustmentKind = "stock_adjustment";

core::Json move_or_null(const std::optional<StockMove>& move) {
  return move ? serialize_stock_move(*move) : core::Json(nullptr);
}

// The movement as it would be recorded, with every check of the recorder
// applied, and nothing of it kept: the write is always undone.
core::Result<std::optional<StockMove>> trial_stock_move(BooksContext& books,
                                                        const StockMoveInput& input) {
  std::optional<StockMove> trial;
  // The body returns this error on purpose once the recording has worked, because a failing body
  // is what makes write_transaction roll back.
  const core::EngineError undo = core::internal_error("trial write");
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // trial is declared outside the body, so the movement outlives the rollback. A count of 7
    // against 10 on hand leaves an adjust_out of 3 here, while stock_moves stays as it was. If the
    // recorder refuses, its own error leaves the body before undo is reached.
    trial = TAVORO_TRY(record_stock_adjustment(inner, input));
    return std::unexpected(undo);
  };
  const core::Status undone = write_transaction(books, body);
  // Only the error made above means that the trial worked; a different one is a real refusal and
  // goes on to the caller.
  if (!undone && undone.error() == undo) return trial;
  return std::unexpected(undone ? undo : undone.error());
}

// Final approval records the stored movement, as asked, against the stock as it
// stands then, once; the other statuses leave the request as it is.
core::Status apply_stock_adjustment_request(BooksContext& books, std::string_view id,
                                            ApprovalStatus status) {
  if (status != ApprovalStatus::Approved) return {};
  // A request whose movement is already recorded ends here, so running the hook twice moves the
  // stock once.
  const bool applied = TAVORO_TRY(stock_adjustment_applied(books, id));
  if (applied) return {};
  const StoredStockAdjustmentRequest request = TAVORO_TRY(load_stock_adjustment_request(books, id));
  const core::Json stored = core::parse_json(request.input_json);
  auto input = read_stock_move_input(stored);
  // Whoever approves did not write this JSON, so input that does not read is a storage error
  // rather than invalid input.
  if (!input) return std::unexpected(core::storage_error());
  const std::optional<StockMove> move = TAVORO_TRY(record_stock_adjustment(books, *input));
  // The result is stored even when no movement came of it, with nullopt in place of an id.
  return record_stock_adjustment_result(books, id,
                                        move ? std::optional<std::string>(move->id) : std::nullopt);
}

core::Result<core::Json> request_stock_move_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const StockMoveInput input = TAVORO_TRY(read_stock_move_input(argument_at(args, 0)));
  return request_stock_move(books, input);
}

}  // namespace

bool may_wait_for_approval(const StockMoveInput& input) {
  return input.kind == StockMoveInputKind::Count || input.kind == StockMoveInputKind::Revalue ||
         (input.kind == StockMoveInputKind::Discard && !input.paid_from_account_id);
}

core::Json stock_move_input_json(const StockMoveInput& input) {
  core::Json dims = core::Json::object();
  dims["branchId"] = core::optional_json(input.dims.branch);
  dims["departmentId"] = core::optional_json(input.dims.department);
  dims["projectId"] = core::optional_json(input.dims.project);
  // Stays a plain null when the input has no VAT, which keeps that case apart from a VAT object
  // whose members are null.
  core::Json vat(nullptr);
  if (input.vat) {
    vat = core::Json::object();
    vat["class"] = std::string(core::enum_word(core::kTaxClassWords, input.vat->tax_class));
    vat["rateBps"] = core::optional_json(input.vat->rate_bps);
    vat["vat"] = core::optional_json(input.vat->vat);
    vat["overrideReason"] = core::optional_json(input.vat->override_reason);
  }
  core::Json out = core::Json::object();
  out["locationId"] = core::optional_json(input.location_id);
  out["dims"] = std::move(dims);
  out["itemId"] = input.item_id;
  out["date"] = input.date;
  out["kind"] = std::string(core::enum_word(kStockMoveInputKindWords, input.kind));
  out["quantity"] = input.quantity;
  out["unitCost"] = core::optional_json(input.unit_cost);
  out["costIncludesVat"] = core::optional_json(input.cost_includes_vat);
  out["paidFromAccountId"] = core::optional_json(input.paid_from_account_id);
  out["supplier"] = core::optional_json(input.supplier);
  out["contactId"] = core::optional_json(input.contact_id);
  out["confirmOversell"] = core::optional_json(input.confirm_oversell);
  out["note"] = core::optional_json(input.note);
  out["etims"] = core::optional_json(input.etims);
  out["vat"] = std::move(vat);
  out["batchNo"] = core::optional_json(input.batch_no);
  out["expiryDate"] = core::optional_json(input.expiry_date);
  out["batchId"] = core::optional_json(input.batch_id);
  out["batchNote"] = core::optional_json(input.batch_note);
  return out;
}

core::Result<core::Json> request_stock_move(BooksContext& books, const StockMoveInput& input) {
  // Recording goes through the recorder of the stock move methods, whose own
  // policy check runs inside its write: a policy that appeared since the
  // trial refuses the movement rather than letting it through unapproved.
  if (!may_wait_for_approval(input)) {
    const std::optional<StockMove> move = TAVORO_TRY(record_manual_stock_move(books, input));
    return move_or_null(move);
  }
  // Read ahead of the trial because stock_adjustment_amount needs the item's standing before the
  // movement.
  const StockItem before = TAVORO_TRY(get_stock_item(books, input.item_id));
  const std::optional<StockMove> trial = TAVORO_TRY(trial_stock_move(books, input));
  std::optional<ApprovalPolicyRef> policy;
  core::Amount amount = 0;
  // A count that matches the stock gives an empty trial: there is no value to hold, no policy is
  // looked up, and the recorder below still keeps the count and answers null.
  if (trial) {
    amount = TAVORO_TRY(stock_adjustment_amount(*trial, before));
    policy =
        TAVORO_TRY(find_approval_policy(books, kStockAdjustmentKind, amount, trial->dims.branch));
  }
  if (!policy) {
    const std::optional<StockMove> move = TAVORO_TRY(record_manual_stock_move(books, input));
    return move_or_null(move);
  }
  const core::Json asked = stock_move_input_json(input);
  core::Json held;
  // policy is set only when trial holds a movement, so trial can be dereferenced here. Amount and
  // branch are the ones the policy was found by.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    held = TAVORO_TRY(
        store_stock_adjustment_request(inner, input.item_id, asked, amount, trial->dims.branch));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return held;
}

void register_stock_adjustment_approval_hook() {
  // The kind must be the one find_approval_policy is asked for above, or held requests would not
  // reach this hook.
  register_approval_hook(kStockAdjustmentKind, ApprovalHook{describe_stock_adjustment_request,
                                                            apply_stock_adjustment_request});
}

BindingTable stock_move_request_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"requestStockMove", request_stock_move_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
