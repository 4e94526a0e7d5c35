/*
 * Turns an assistant's bill and purchase order operations into plan steps, preview lines and undo
 * entries. plan_purchase_op picks the planner by the operation's "op"; all but the two create
 * planners first load the document they name, which also makes it a precondition, then push the
 * step, its undo and its preview. Creating and editing a draft share plan_purchase_lines, which
 * turns the draft into the input the engine's methods take. All of it goes into one
 * PlannerContext, and an error returns at once, so what was added before it stays in that plan.
 */
#include "db/ai/plan/purchase_planner.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/dates.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/plan/planner_lookups.hpp"

namespace tavoro::db {
namespace {

using core::json_member_or_null;

// Bounds both the lines of a draft and the lines of one receipt. The two error texts spell out
// "fifty", so they have to change along with it.
constexpr std::size_t kMaxPurchaseLines = 50;

constexpr std::string_view kBillVoidStays =
    "Not undone: a voided bill remains in the audit history. Create a replacement draft if "
    "needed.";
constexpr std::string_view kOrderSentStays =
    "Not undone: a sent purchase order cannot be recalled. Close it with a recorded note.";

// The draft's or a line's dims as the purchase methods read them; none is {}.
core::Json purchase_dims(const core::Json& holder) {
  const core::Json dims = json_member_or_null(holder, "dims");
  return dims.is_null() ? core::Json::object() : dims;
}

// Checks one draft line and returns it under the engine's member names. No tax is computed here:
// the line carries its class, its rate and whether the price includes tax.
core::Result<core::Json> plan_purchase_line(PlannerContext& context, const core::Json& line,
                                            std::uint32_t standard_rate, bool inclusive) {
  // Stays null when the line names no item, so that no listed tax class is found below.
  core::Json item;
  const core::Json item_id = json_member_or_null(line, "itemId");
  if (item_id.is_string()) {
    item =
        TAVORO_TRY(find_named_record(context, "stockItems", item_id.get_ref<const std::string&>()));
  }
  const core::Json account_id = json_member_or_null(line, "accountId");
  if (account_id.is_string()) {
    // The account record itself is not used; the lookup makes an unknown account fail the planning
    // and keeps the read as a precondition.
    TAVORO_TRY(find_named_record(context, "listAccounts", account_id.get<std::string>()));
  }
  // The line's own class wins, then the one listed for the item, then non_vat. A line without a
  // class for an item listed as "standard" is thus taxed as standard.
  std::string tax_class = "non_vat";
  if (const core::Json given = json_member_or_null(line, "taxClass"); given.is_string()) {
    tax_class = given.get<std::string>();
  } else if (const core::Json listed = json_member_or_null(item, "taxClass"); listed.is_string()) {
    tax_class = listed.get<std::string>();
  }
  // Only "standard" carries a rate, for example 1600 for pack "ke" on 2021-01-01. The other three
  // classes keep 0 but pass on their own name, and an unknown class is refused, since it would
  // otherwise go through untaxed.
  std::uint32_t rate = 0;
  if (tax_class == "standard") {
    rate = standard_rate;
  } else if (tax_class != "zero_rated" && tax_class != "exempt" && tax_class != "non_vat") {
    return std::unexpected(
        core::out_of_coverage("Choose a tax class supported by this book's dated pack."));
  }
  const core::Amount price = TAVORO_TRY(plan_money(line, "unitPrice"));
  // Zero is a valid price, which is why plan_money is used above and not plan_positive_money.
  if (price < 0) {
    return std::unexpected(core::invalid_amount("A purchase price cannot be negative."));
  }
  const double quantity = TAVORO_TRY(plan_quantity(line));
  // Added once per line after the line's checks, so three lines give three entries even if their
  // class is the same.
  context.plan.preview.interpretation.push_back("Purchase tax class: " + tax_class +
                                                "; rate supplied by the dated pack.");
  // unitPrice is in minor units, while quantity is a plain number such as 2.125.
  return core::Json{{"description", json_member_or_null(line, "description")},
                    {"quantity", quantity},
                    {"unitPrice", price},
                    {"accountId", account_id},
                    {"itemId", item_id},
                    {"taxClass", tax_class},
                    {"taxRateBps", rate},
                    {"priceIncludesVat", inclusive},
                    {"dims", purchase_dims(line)}};
}

// The return value is the document, so the id goes out through the reference. It is set before the
// document is loaded, and callers use it only after success.
core::Result<core::Json> read_bill(PlannerContext& context, const core::Json& op, std::string& id) {
  id = TAVORO_TRY(plan_text(op, "id"));
  return load_plan_document(context, "getBill", id);
}

core::Result<core::Json> read_order(PlannerContext& context, const core::Json& op,
                                    std::string& id) {
  id = TAVORO_TRY(plan_text(op, "id"));
  return load_plan_document(context, "getPurchaseOrder", id);
}

// One path for both kinds of draft; is_order selects the input's shape, the method, the table and
// the undo.
core::Status plan_draft_create(PlannerContext& context, const core::Json& op, bool is_order) {
  core::Json input =
      TAVORO_TRY(plan_purchase_lines(context, json_member_or_null(op, "draft"), is_order));
  // The step's index ties the undo entry below to the rows this step will create.
  const std::size_t step = TAVORO_TRY(
      push_plan_step(context, is_order ? "createPurchaseOrder" : "createBill", {std::move(input)}));
  // The undo differs by kind: a created order is closed, a created bill is voided.
  if (is_order) {
    push_undo_created(context, step, "purchase_orders", "closePurchaseOrder");
    push_preview_line(context, "Create purchase order", std::nullopt, "Draft; nothing posted");
  } else {
    push_undo_created(context, step, "bills", "voidBill");
    push_preview_line(context, "Create bill", std::nullopt, "Draft; nothing posted");
  }
  return {};
}

// Fixes is_order so that the function fits the one signature of the dispatch table; plan_po_create
// does the same for orders.
core::Status plan_bill_create(PlannerContext& context, const core::Json& op) {
  return plan_draft_create(context, op, false);
}

core::Status plan_po_create(PlannerContext& context, const core::Json& op) {
  return plan_draft_create(context, op, true);
}

core::Status plan_bill_update_draft(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json bill = TAVORO_TRY(read_bill(context, op, id));
  // Judged on the bill as read while planning; that read is a precondition of the plan.
  if (json_member_or_null(bill, "status") != "draft") {
    return std::unexpected(core::invalid_input("Only a draft bill can be edited."));
  }
  core::Json input =
      TAVORO_TRY(plan_purchase_lines(context, json_member_or_null(op, "draft"), false));
  TAVORO_TRY(push_plan_step(context, "updateDraftBill", {core::Json(id), std::move(input)}));
  // The undo writes back the input the bill had in this same read, so it restores the draft as it
  // was before the edit.
  push_undo_restore(context, "updateDraftBill",
                    {core::Json(id), json_member_or_null(bill, "input")}, "getBill",
                    {core::Json(id)});
  const std::string number = TAVORO_TRY(plan_text(bill, "number"));
  push_preview_line(context, "Edit bill draft", std::nullopt, number);
  return {};
}

core::Status plan_bill_submit(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json bill = TAVORO_TRY(read_bill(context, op, id));
  // Without a note in the operation, overrideNote is passed as null.
  TAVORO_TRY(push_plan_step(
      context, "issueBill",
      {core::Json(id), core::Json{{"overrideNote", json_member_or_null(op, "note")}}}));
  // The undo's void needs a date, and it is fixed now, while planning, not when the undo runs.
  const std::string today = TAVORO_TRY(ai_today(context.books, context.calls.context_reads));
  // A submission is undone by voiding the bill, not by turning it back into a draft; the guard
  // reads the same bill.
  push_undo_restore(context, "voidBill",
                    {core::Json(id), core::Json(today), core::Json("Undo assistant submission")},
                    "getBill", {core::Json(id)});
  const std::string status = TAVORO_TRY(plan_text(bill, "status"));
  push_preview_line(context, "Submit bill", status,
                    "Posts when approval is not required; otherwise waits for approval");
  return {};
}

core::Status plan_bill_pay(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json bill = TAVORO_TRY(read_bill(context, op, id));
  const std::string account = TAVORO_TRY(plan_text(op, "accountId"));
  TAVORO_TRY(find_named_record(context, "listAccounts", account));
  const core::Amount amount = TAVORO_TRY(plan_positive_money(op, "amount"));
  const core::Json outstanding = json_member_or_null(bill, "outstanding");
  // An outstanding balance that is missing or no integer is a fault of the stored data and not of
  // the request, hence the storage error before plan_stored_amount is reached.
  if (!outstanding.is_number_integer()) return std::unexpected(core::storage_error());
  const core::Amount owed = TAVORO_TRY(plan_stored_amount(outstanding));
  // Both sides are in minor units. With 1000 owed, 400 and 1000 are accepted and 1001 is refused.
  if (amount > owed) {
    return std::unexpected(
        core::invalid_amount("The payment exceeds this bill's outstanding balance."));
  }
  // The payment goes whole to this one bill, so the amount of its single allocation has to equal
  // the payment's own amount. The supplier is taken from the bill's input, not from the operation.
  const std::size_t step = TAVORO_TRY(push_plan_step(
      context, "recordBillPayment",
      {core::Json{
          {"contactId", json_member_or_null(json_member_or_null(bill, "input"), "contactId")},
          {"date", json_member_or_null(op, "date")},
          {"moneyAccountId", account},
          {"amount", amount},
          {"allocations", core::Json::array({core::Json{{"billId", id}, {"amount", amount}}})},
          {"reference", json_member_or_null(op, "reference")}}}));
  // The undo targets the payment row and leaves the bill itself unvoided.
  push_undo_created(context, step, "supplier_payments", "undoBillPayment");
  const std::string number = TAVORO_TRY(plan_text(bill, "number"));
  push_preview_line(context, "Record supplier payment", std::nullopt, number);
  return {};
}

core::Status plan_bill_void(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json bill = TAVORO_TRY(read_bill(context, op, id));
  // Date and reason are handed on as given, null when absent; this planner does not check them.
  TAVORO_TRY(push_plan_step(
      context, "voidBill",
      {core::Json(id), json_member_or_null(op, "date"), json_member_or_null(op, "reason")}));
  const std::string number = TAVORO_TRY(plan_text(bill, "number"));
  push_preview_line(context, "Void bill", number, "Recorded cancellation or reversal");
  // The void gets no reversing undo, only the reason why it stays.
  mark_not_undoable(context, std::string(kBillVoidStays));
  return {};
}

core::Status plan_po_submit(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json order = TAVORO_TRY(read_order(context, op, id));
  TAVORO_TRY(push_plan_step(context, "approvePurchaseOrder", {core::Json(id)}));
  // Undoing a submission closes the order; it does not return it to its earlier status. The guard
  // reads the same order.
  push_undo_restore(context, "closePurchaseOrder",
                    {core::Json(id), core::Json(true), core::Json("Undo assistant submission")},
                    "getPurchaseOrder", {core::Json(id)});
  const std::string status = TAVORO_TRY(plan_text(order, "status"));
  push_preview_line(context, "Submit purchase order", status,
                    "Uses the saved approval policy; no approval decision is made by the "
                    "assistant");
  return {};
}

core::Status plan_po_send(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json order = TAVORO_TRY(read_order(context, op, id));
  TAVORO_TRY(push_plan_step(context, "sendPurchaseOrder", {core::Json(id)}));
  const std::string number = TAVORO_TRY(plan_text(order, "number"));
  push_preview_line(context, "Mark purchase order sent", std::nullopt, number);
  // The step only records the order as sent, so the person is told that the file still has to go
  // out.
  context.plan.preview.warnings.emplace_back(
      "This marks the order sent. Send the order file from the purchase order screen.");
  mark_not_undoable(context, std::string(kOrderSentStays));
  return {};
}

// A line without an id reads as null and matches no text, and an order whose lines are no array
// has no line at all.
bool order_has_line(const core::Json& order, std::string_view line_id) {
  const core::Json lines = json_member_or_null(order, "lines");
  if (!lines.is_array()) return false;
  for (const core::Json& line : lines) {
    if (json_member_or_null(line, "id") == line_id) return true;
  }
  return false;
}

core::Status plan_po_receive(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json order = TAVORO_TRY(read_order(context, op, id));
  const core::Json lines = json_member_or_null(op, "lines");
  // A missing or empty list gets the same error as one that is too long, and no line is looked at
  // before this passes.
  if (!lines.is_array() || lines.empty() || lines.size() > kMaxPurchaseLines) {
    return std::unexpected(core::too_large("Receive between one and fifty lines."));
  }
  // Rebuilt with two members per line; anything else the operation's lines carry is left out of
  // the step.
  core::Json received = core::Json::array();
  for (const core::Json& line : lines) {
    const std::string line_id = TAVORO_TRY(plan_text(line, "poLineId"));
    // Checked against the order just read, so a receipt cannot name a line of another order. One
    // bad line fails the whole operation, and no step has been pushed by then.
    if (!order_has_line(order, line_id)) {
      return std::unexpected(core::not_found("This line is not on the selected purchase order."));
    }
    const double quantity = TAVORO_TRY(plan_quantity(line));
    received.push_back(core::Json{{"poLineId", line_id}, {"quantity", quantity}});
  }
  const std::size_t step =
      TAVORO_TRY(push_plan_step(context, "receivePurchaseOrder",
                                {core::Json{{"poId", id},
                                            {"date", json_member_or_null(op, "date")},
                                            {"lines", std::move(received)},
                                            {"note", json_member_or_null(op, "note")}}}));
  push_undo_created(context, step, "goods_receipts", "undoGoodsReceipt");
  const std::string number = TAVORO_TRY(plan_text(order, "number"));
  push_preview_line(context, "Receive purchase order", std::nullopt, number);
  return {};
}

core::Status plan_po_to_bill(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json order = TAVORO_TRY(read_order(context, op, id));
  // No lines are passed: the step names the order by its id and adds only the date and the
  // supplier's number.
  const std::size_t step = TAVORO_TRY(
      push_plan_step(context, "billFromPurchaseOrder",
                     {core::Json{{"poId", id},
                                 {"issueDate", json_member_or_null(op, "date")},
                                 {"supplierNumber", json_member_or_null(op, "supplierNumber")}}}));
  push_undo_created(context, step, "bills", "voidBill");
  const std::string number = TAVORO_TRY(plan_text(order, "number"));
  push_preview_line(context, "Prepare bill from purchase order", number, "Draft bill");
  return {};
}

}  // namespace

// Shared by the create planners and the draft edit. The order matters in one place: the date must
// be valid before it picks the rate, and the rate and basis must be known before any line is
// planned.
core::Result<core::Json> plan_purchase_lines(PlannerContext& context, const core::Json& draft,
                                             bool is_order) {
  const std::string contact = TAVORO_TRY(plan_text(draft, "contactId"));
  TAVORO_TRY(find_named_record(context, "listContacts", contact));
  const std::string date = TAVORO_TRY(plan_text(draft, "date"));
  // Only the check counts here; the date goes on as the text it was given.
  TAVORO_TRY(core::parse_iso_date(date));
  // The draft spells its basis in camel case; the shared reader takes the
  // operations' own spelling.
  const bool inclusive = TAVORO_TRY(
      plan_amount_basis(core::Json{{"amount_basis", json_member_or_null(draft, "amountBasis")}}));
  const core::Json book = TAVORO_TRY(plan_read(context, "aiBookContext", {}));
  // One rate for the whole draft, since it depends on the draft's date and not on the line.
  const std::uint32_t standard_rate = TAVORO_TRY(plan_pack_rate(book, date));
  const core::Json lines = json_member_or_null(draft, "lines");
  if (!lines.is_array() || lines.empty() || lines.size() > kMaxPurchaseLines) {
    return std::unexpected(core::too_large("Use between one and fifty purchase lines."));
  }
  core::Json engine_lines = core::Json::array();
  for (const core::Json& line : lines) {
    // The first bad line ends the planning of the draft with that line's error.
    core::Json engine_line =
        TAVORO_TRY(plan_purchase_line(context, line, standard_rate, inclusive));
    engine_lines.push_back(std::move(engine_line));
  }
  if (is_order) {
    // For an order the draft's dueDate goes out as expectedDate, and a supplierNumber in the draft
    // is not passed on.
    return core::Json{{"contactId", contact},
                      {"date", date},
                      {"expectedDate", json_member_or_null(draft, "dueDate")},
                      {"notes", json_member_or_null(draft, "notes")},
                      {"lines", std::move(engine_lines)},
                      {"dims", purchase_dims(draft)}};
  }
  // For a bill the date is called issueDate, and dueDate keeps its name.
  return core::Json{{"contactId", contact},
                    {"issueDate", date},
                    {"dueDate", json_member_or_null(draft, "dueDate")},
                    {"supplierNumber", json_member_or_null(draft, "supplierNumber")},
                    {"notes", json_member_or_null(draft, "notes")},
                    {"lines", std::move(engine_lines)},
                    {"dims", purchase_dims(draft)}};
}

core::Status plan_purchase_op(PlannerContext& context, const core::Json& operation) {
  using Planner = core::Status (*)(PlannerContext&, const core::Json&);
  // A new operation needs a row here and a function of this signature; names are compared exactly.
  static constexpr std::pair<std::string_view, Planner> kPurchasePlanners[] = {
      {"bill.create", plan_bill_create}, {"bill.update_draft", plan_bill_update_draft},
      {"bill.submit", plan_bill_submit}, {"bill.pay", plan_bill_pay},
      {"bill.void", plan_bill_void},     {"po.create", plan_po_create},
      {"po.submit", plan_po_submit},     {"po.send", plan_po_send},
      {"po.receive", plan_po_receive},   {"po.to_bill", plan_po_to_bill},
  };
  // A missing op reads as null, equals no name and ends in OUT_OF_COVERAGE like an unknown one.
  const core::Json op = json_member_or_null(operation, "op");
  for (const auto& [name, planner] : kPurchasePlanners) {
    if (op == name) return planner(context, operation);
  }
  return std::unexpected(core::out_of_coverage("This purchase action is unavailable."));
}

}  // namespace tavoro::db
