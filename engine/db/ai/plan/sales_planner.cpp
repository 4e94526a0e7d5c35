/*
 * Turns one sales operation into engine calls recorded on the shared PlannerContext, together with
 * their undo entries and the preview the user sees. plan_sales_op picks a handler by the
 * operation's name; the handler reads the document concerned, checks the request against it,
 * pushes a step and then describes undo and preview. Undo for a created record is tied to the
 * index its step returned, so the step has to be pushed first. Invoices, quotes and draft edits
 * share plan_document_lines, which fixes tax class and rate on each line. TAVORO_TRY ends a
 * handler at the first refusal, which can come after a step was pushed, so the context is
 * meaningful only when the status is ok.
 */
#include "db/ai/plan/sales_planner.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/dates.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/plan/planner_lookups.hpp"
#include "db/ai/text_within.hpp"

namespace tavoro::db {
namespace {

using core::json_member_or_null;

// The refusal in plan_document_lines spells this number out in its text, so the two have to change
// together.
constexpr std::size_t kMaxDocumentLines = 50;
constexpr std::size_t kMaxCancelReasonBytes = 500;
// Used when an invoice names no due date: one dated 2024-02-10 falls due on 2024-02-24.
constexpr std::int64_t kInvoiceDueDays = 14;
// Used when a quote names no end date: one dated 2024-02-10 is valid until 2024-03-11, as that
// February has 29 days.
constexpr std::int64_t kQuoteValidDays = 30;

// Sent as the line's stockOverrideNote when it asks for more than is on hand; other lines send
// null.
constexpr std::string_view kOversellNote = "Approved assistant preview: stock oversell";
// Shown as the reason why a cancellation has no undo.
constexpr std::string_view kCancelStays =
    "A cancelled invoice stays cancelled; create a new draft to replace it.";

// The engine's tax class of a requested class or the tax authority's letter.
std::optional<std::string_view> sales_tax_class(std::string_view requested) {
  // Several words lead to one engine class, for example "C", "zero" and "zero_rated" all give
  // zero_rated. The comparison is exact, so a lower-case "b" finds nothing. The returned views
  // point at literals and stay valid after the call.
  static constexpr std::pair<std::string_view, std::string_view> kClasses[] = {
      {"standard", "standard"}, {"B", "standard"},      {"zero_rated", "zero_rated"},
      {"zero", "zero_rated"},   {"C", "zero_rated"},    {"exempt", "exempt"},
      {"A", "exempt"},          {"non_vat", "non_vat"}, {"D", "non_vat"},
  };
  for (const auto& [word, tax_class] : kClasses) {
    if (word == requested) return tax_class;
  }
  // An unknown word is left to the caller, which refuses the line instead of falling back to a
  // default class.
  return std::nullopt;
}

// Picks the first source that applies: the book's registration, the line's code, the item's class,
// then standard. The result is still a raw word, which sales_tax_class must accept before it is
// used.
std::string requested_tax_class(bool vat_registered, const core::Json& line,
                                const core::Json& item) {
  // Comes before the line's own code on purpose: in a book that is not registered even a line
  // marked "B" becomes non_vat.
  if (!vat_registered) return "non_vat";
  const core::Json code = json_member_or_null(line, "taxCode");
  if (code.is_string()) return code.get<std::string>();
  const core::Json item_class = json_member_or_null(item, "taxClass");
  if (item_class.is_string()) return item_class.get<std::string>();
  return "standard";
}

// A tracked item's quantity on hand when the line asks for more of it.
std::optional<double> oversold_stock(const core::Json& item, double quantity) {
  const core::Json on_hand = json_member_or_null(item, "quantity");
  // A line without an item arrives here with a null item, whose trackQuantity is not true, so it
  // ends here with no oversell.
  if (json_member_or_null(item, "trackQuantity") != true || !on_hand.is_number()) {
    return std::nullopt;
  }
  const double held = on_hand.get<double>();
  // Asking for exactly what is held is not an oversell: with 5 on hand, 5 gives nothing and 6
  // returns 5.
  if (quantity > held) return held;
  return std::nullopt;
}

// Checks one requested line and builds the engine's form of it. An oversell adds a warning and an
// approval to the shared preview; an unusable class, price or quantity refuses the line.
core::Result<core::Json> plan_document_line(PlannerContext& context, const core::Json& line,
                                            bool vat_registered, std::uint32_t rate,
                                            bool inclusive) {
  // Stays null when the line names no item, and the steps below use that to tell a free-text line
  // from an item line.
  core::Json item;
  const core::Json item_id = json_member_or_null(line, "itemId");
  if (item_id.is_string()) {
    // An item id that matches no record refuses the line here, before its class or stock is looked
    // at.
    item =
        TAVORO_TRY(find_named_record(context, "stockItems", item_id.get_ref<const std::string&>()));
  }
  const std::optional<std::string_view> tax_class =
      sales_tax_class(requested_tax_class(vat_registered, line, item));
  if (!tax_class) {
    return std::unexpected(
        core::out_of_coverage("Choose a tax class supported by this book's dated tax pack."));
  }
  const core::Amount price = TAVORO_TRY(plan_money(line, "unitPrice"));
  // Zero is allowed, so a free item can be listed.
  if (price < 0) return std::unexpected(core::invalid_amount("A unit price cannot be negative."));
  const double quantity = TAVORO_TRY(plan_quantity(line));
  changes::AiPreview& preview = context.plan.preview;
  const std::optional<double> oversold = oversold_stock(item, quantity);
  // An oversell does not stop the plan. It makes approval necessary and says how much is there,
  // and the same optional later sets confirmOversell and the override note, so the warning and the
  // engine's input cannot disagree.
  if (oversold) {
    const core::Json name = json_member_or_null(item, "name");
    preview.approval_required = true;
    preview.warnings.push_back("This sale oversells stock: only " +
                               core::shortest_decimal_text(*oversold).value_or("0") + " " +
                               (name.is_string() ? name.get<std::string>() : "units") +
                               " available. Approval records the override.");
  }
  // The note appears when the line gave no code, since the class was then chosen for the user and
  // has to be visible.
  if (json_member_or_null(line, "taxCode").is_null()) {
    preview.interpretation.push_back("Tax class: " + std::string(*tax_class) +
                                     ", from the item or book's dated tax pack.");
  }
  const bool with_item = item.is_object();
  // For an item line the item's name and unit replace the description given on the line. The
  // pack's rate goes to the standard class alone: with a rate of 1600, a standard line carries
  // 1600 and an exempt one 0.
  return core::Json{{"itemId", with_item ? item_id : core::Json()},
                    {"unit", with_item ? json_member_or_null(item, "unit") : core::Json()},
                    {"description", with_item ? json_member_or_null(item, "name")
                                              : json_member_or_null(line, "description")},
                    {"quantity", quantity},
                    {"unitPrice", price},
                    {"taxClass", *tax_class},
                    {"taxRateBps", *tax_class == "standard" ? rate : 0},
                    {"priceIncludesVat", inclusive},
                    {"dims", plan_dims(json_member_or_null(line, "dims"))},
                    {"confirmOversell", oversold.has_value()},
                    {"stockOverrideNote", oversold ? core::Json(kOversellNote) : core::Json()}};
}

// Returns the invoice and hands the id back through the last parameter, because callers need it
// again for the step and the undo entry.
core::Result<core::Json> load_invoice(PlannerContext& context, const core::Json& op,
                                      std::string& id) {
  id = TAVORO_TRY(plan_text(op, "id"));
  return load_plan_document(context, "getInvoice", id);
}

core::Status require_draft(const core::Json& invoice, std::string_view refusal) {
  // An invoice with no status reads as null and is refused too.
  if (json_member_or_null(invoice, "status") != "draft") {
    return std::unexpected(core::invalid_input(refusal));
  }
  return {};
}

// Pairs a restoring call with a getInvoice read of the same invoice, so edits and issues register
// their undo in one form.
void push_guarded_restore(PlannerContext& context, std::string_view method,
                          std::vector<core::Json> args, std::string_view id) {
  push_undo_restore(context, method, std::move(args), "getInvoice", {core::Json(id)});
}

// invoice.create and quote.create: the same lines and contact, a second date
// of their own.
core::Status plan_document_create(PlannerContext& context, const core::Json& op, bool is_quote) {
  const bool inclusive = TAVORO_TRY(plan_amount_basis(op));
  const std::string date = TAVORO_TRY(plan_text(op, "date"));
  const std::string contact = TAVORO_TRY(plan_text(op, "contactId"));
  // Called for its check: the record found is dropped, but an unknown contact ends the plan here.
  TAVORO_TRY(find_named_record(context, "listContacts", contact));
  // The document's own date is passed on, so the tax rate is the one in force then and not
  // today's.
  core::Json lines =
      TAVORO_TRY(plan_document_lines(context, json_member_or_null(op, "lines"), date, inclusive));
  const core::Json given = json_member_or_null(op, is_quote ? "validUntil" : "dueDate");
  std::string second;
  // A date given by the user is taken as it stands and adds no note; a computed one is written
  // into the interpretation so the user can see the assumption.
  if (given.is_string()) {
    second = given.get<std::string>();
  } else {
    second = TAVORO_TRY(core::add_days(date, is_quote ? kQuoteValidDays : kInvoiceDueDays));
    context.plan.preview.interpretation.push_back(
        std::string(is_quote ? "Valid until" : "Due date") + ": " + second);
  }
  // The quote branch returns from inside, so lines is moved from in one branch or the other and
  // not twice.
  if (is_quote) {
    const std::size_t step =
        TAVORO_TRY(push_plan_step(context, "createQuote",
                                  {core::Json{{"contactId", contact},
                                              {"issueDate", date},
                                              {"expiryDate", second},
                                              {"lines", std::move(lines)},
                                              {"notes", json_member_or_null(op, "notes")}}}));
    // A quote is undone by deleting it, whereas an invoice, draft or issued, is undone by voiding.
    push_undo_created(context, step, "quotes", "deleteQuote");
    raise_plan_class(context.plan, changes::AiActionClass::Draft);
    push_preview_line(context, "Create quote", std::nullopt, "Draft");
    return {};
  }
  // Nothing but a literal true issues the invoice; a missing, null or text value leaves it a
  // draft.
  const bool issue = json_member_or_null(op, "issue") == true;
  const std::size_t step =
      TAVORO_TRY(push_plan_step(context, "createInvoice",
                                {core::Json{{"contactId", contact},
                                            {"issueDate", date},
                                            {"dueDate", second},
                                            {"lines", std::move(lines)},
                                            {"dims", plan_dims(json_member_or_null(op, "dims"))},
                                            {"notes", json_member_or_null(op, "notes")},
                                            {"draft", !issue}}}));
  push_undo_created(context, step, "invoices", "voidInvoice");
  // Issuing has consequences that depend on the book, so its class is worked out there; a draft
  // gets the plain Draft class.
  if (issue) {
    TAVORO_TRY(plan_issue_class(context));
  } else {
    raise_plan_class(context.plan, changes::AiActionClass::Draft);
  }
  push_preview_line(context, "Create invoice", std::nullopt, issue ? "Issued" : "Draft");
  return {};
}

core::Status plan_invoice_create(PlannerContext& context, const core::Json& op) {
  return plan_document_create(context, op, false);
}

core::Status plan_quote_create(PlannerContext& context, const core::Json& op) {
  return plan_document_create(context, op, true);
}

core::Status plan_invoice_update_draft(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json invoice = TAVORO_TRY(load_invoice(context, op, id));
  TAVORO_TRY(require_draft(invoice, "Only an invoice draft can be edited."));
  // The engine call is given a whole input, so the edit starts from the invoice's present fields
  // and lays the patch over them.
  core::Json input = document_input_fields(invoice);
  const core::Json patch = json_member_or_null(op, "patch");
  static constexpr std::pair<std::string_view, std::string_view> kPatchFields[] = {
      {"contactId", "contactId"},
      {"date", "issueDate"},
      {"dueDate", "dueDate"},
      {"notes", "notes"}};
  for (const auto& [patch_field, input_field] : kPatchFields) {
    core::Json value = json_member_or_null(patch, patch_field);
    // A null in the patch means "not mentioned": sending "notes": null keeps the old notes. The
    // patch calls the issue date "date", hence the pairs of names.
    if (!value.is_null()) input[std::string(input_field)] = std::move(value);
  }
  if (const core::Json dims = json_member_or_null(patch, "dims"); !dims.is_null()) {
    input["dims"] = plan_dims(dims);
  }
  // The contact was copied with the other fields above and is checked here, before any step is
  // pushed.
  if (!json_member_or_null(patch, "contactId").is_null()) {
    const std::string contact = TAVORO_TRY(plan_text(patch, "contactId"));
    TAVORO_TRY(find_named_record(context, "listContacts", contact));
  }
  // Without new lines the stored ones are sent back as they are, and the amount basis is not asked
  // for.
  if (const core::Json lines = json_member_or_null(patch, "lines"); !lines.is_null()) {
    const bool inclusive = TAVORO_TRY(plan_amount_basis(op));
    // Read from the merged input, so a patch that moves the date and replaces the lines gets the
    // rate of the new date.
    const std::string issued = TAVORO_TRY(plan_text(input, "issueDate"));
    input["lines"] = TAVORO_TRY(plan_document_lines(context, lines, issued, inclusive));
  }
  TAVORO_TRY(push_plan_step(context, "updateDraftInvoice", {core::Json(id), std::move(input)}));
  // The undo input is built again from the invoice as loaded, because input has been changed by
  // the patch and moved into the step.
  push_guarded_restore(context, "updateDraftInvoice",
                       {core::Json(id), document_input_fields(invoice)}, id);
  const std::string number = TAVORO_TRY(plan_text(invoice, "number"));
  push_preview_line(context, "Edit " + number, "Draft", "Updated draft");
  return {};
}

core::Status plan_invoice_issue(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json invoice = TAVORO_TRY(load_invoice(context, op, id));
  TAVORO_TRY(require_draft(invoice, "Only a draft can be issued."));
  TAVORO_TRY(push_plan_step(context, "issueInvoice", {core::Json(id)}));
  // Undo voids the issued invoice; it does not bring back the draft.
  push_guarded_restore(context, "voidInvoice", {core::Json(id), core::Json("Undo assistant issue")},
                       id);
  TAVORO_TRY(plan_issue_class(context));
  const std::string number = TAVORO_TRY(plan_text(invoice, "number"));
  push_preview_line(context, "Issue " + number, "Draft", "Issued");
  return {};
}

// Plans a payment as the match of a waiting statement line to the invoice. The line is read again
// here and must agree with the requested amount before a step is pushed.
core::Result<std::size_t> push_statement_match(PlannerContext& context, std::string_view line_id,
                                               std::string_view invoice_id, core::Amount amount) {
  const core::Json lines = TAVORO_TRY(
      plan_read(context, "listStatementLines", waiting_lines_of({std::string(line_id)})));
  // Points into lines, which therefore has to stay alive until the amount has been read.
  const core::Json* line = nullptr;
  if (lines.is_array()) {
    for (const core::Json& listed : lines) {
      if (json_member_or_null(listed, "id") == line_id) {
        line = &listed;
        break;
      }
    }
  }
  // Also reached when the read answers with something other than a list.
  if (line == nullptr) {
    return std::unexpected(
        core::not_found("Choose a statement line not yet recorded in the books."));
  }
  const core::Amount line_amount =
      TAVORO_TRY(plan_stored_amount(json_member_or_null(*line, "amount")));
  // The amounts must be equal to the cent: a line of 99.99 does not settle a payment of 100.00.
  // The caller has already required a positive amount, so a negative line is refused as well.
  if (line_amount != amount) {
    return std::unexpected(
        core::EngineError{"VERIFY_FAILED", "The statement amount does not match this payment."});
  }
  // Raised once the line has passed its checks; a payment entered without a statement line does
  // not touch this flag.
  context.plan.preview.tainted = true;
  // The step names just the line and the invoice, so the date and account of the operation play no
  // part on this route.
  return push_plan_step(context, "matchStatementLine",
                        {core::Json{{"lineId", line_id}, {"invoiceId", invoice_id}}});
}

core::Status plan_invoice_record_payment(PlannerContext& context, const core::Json& op) {
  // The value is not used, but an operation whose amount basis cannot be read is refused at this
  // point.
  TAVORO_TRY(plan_amount_basis(op));
  std::string id;
  const core::Json invoice = TAVORO_TRY(load_invoice(context, op, id));
  const core::Amount amount = TAVORO_TRY(plan_positive_money(op, "amount"));
  const core::Amount outstanding =
      TAVORO_TRY(plan_stored_amount(json_member_or_null(invoice, "outstanding")));
  // Paying the exact balance is allowed: with 100.00 outstanding, 100.00 passes and 100.01 is
  // refused.
  if (amount > outstanding) {
    return std::unexpected(core::invalid_amount(
        "This payment exceeds the invoice balance. Record the excess as customer credit."));
  }
  std::size_t step = 0;
  // A transactionId chooses the statement route; without one the payment is recorded with the date
  // and account of the operation. Both routes return the index of the step that creates the
  // payment.
  if (const core::Json line = json_member_or_null(op, "transactionId"); line.is_string()) {
    step = TAVORO_TRY(push_statement_match(context, line.get<std::string>(), id, amount));
  } else {
    step = TAVORO_TRY(push_plan_step(
        context, "recordInvoicePayment",
        {core::Json(id), core::Json{{"date", json_member_or_null(op, "date")},
                                    {"moneyAccountId", json_member_or_null(op, "accountId")},
                                    {"amount", amount}}}));
  }
  // Both routes end in an invoice payment, so one undo entry serves them.
  push_undo_created(context, step, "invoice_payments", "undoInvoicePayment");
  const std::string number = TAVORO_TRY(plan_text(invoice, "number"));
  const std::string amount_text = TAVORO_TRY(plan_text(op, "amount"));
  push_preview_line(context, "Record payment for " + number, std::nullopt, amount_text);
  return {};
}

// Unlike edit and issue, cancelling does not ask for a draft; whatever status the invoice has is
// shown as the value before.
core::Status plan_invoice_cancel(PlannerContext& context, const core::Json& op) {
  std::string id;
  const core::Json invoice = TAVORO_TRY(load_invoice(context, op, id));
  const std::string reason = TAVORO_TRY(plan_text(op, "reason"));
  // Checked before the step is pushed, because the reason is both stored with the void and shown
  // in the preview.
  TAVORO_TRY(require_text_within(reason, kMaxCancelReasonBytes));
  TAVORO_TRY(push_plan_step(context, "voidInvoice", {core::Json(id), core::Json(reason)}));
  mark_not_undoable(context, std::string(kCancelStays));
  const std::string number = TAVORO_TRY(plan_text(invoice, "number"));
  const std::string status = TAVORO_TRY(plan_text(invoice, "status"));
  push_preview_line(context, "Cancel " + number, status, reason);
  return {};
}

// The conversion is dated today in the book's own zone (its business.timezone
// when set), as every other assistant default date is.
core::Status plan_quote_convert(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(plan_text(op, "id"));
  const core::Json quote = TAVORO_TRY(load_plan_document(context, "getQuote", id));
  const std::string today = TAVORO_TRY(ai_today(context.books, context.calls.context_reads));
  const std::size_t step = TAVORO_TRY(
      push_plan_step(context, "convertQuote", {core::Json(id), core::Json{{"today", today}}}));
  // The step creates an invoice, so its undo voids that invoice and has no entry for the quote.
  push_undo_created(context, step, "invoices", "voidInvoice");
  const std::string number = TAVORO_TRY(plan_text(quote, "number"));
  push_preview_line(context, "Convert " + number, "Quote", "Draft invoice");
  return {};
}

}  // namespace

core::Result<core::Json> plan_document_lines(PlannerContext& context, const core::Json& lines,
                                             std::string_view date, bool inclusive) {
  // Accepts 1 to 50 lines inclusive; a missing list reads as null and gets the same refusal as an
  // empty one.
  if (!lines.is_array() || lines.empty() || lines.size() > kMaxDocumentLines) {
    return std::unexpected(core::missing_value("Give between 1 and 50 document lines."));
  }
  // The book is read once and its registration and rate are applied to all lines, so one document
  // cannot mix two rates for the standard class.
  const core::Json book = TAVORO_TRY(plan_read(context, "aiBookContext", {}));
  const bool vat_registered = json_member_or_null(book, "vatRegistered") == true;
  // The parsed value is dropped. Without this check a malformed date would pass in an unregistered
  // book, where no rate is looked up for it.
  TAVORO_TRY(core::parse_iso_date(date));
  std::uint32_t rate = 0;
  if (vat_registered) rate = TAVORO_TRY(plan_pack_rate(book, date));
  core::Json planned = core::Json::array();
  // Lines keep the order of the request, and the first one refused ends the whole document.
  for (const core::Json& line : lines) {
    core::Json engine_line =
        TAVORO_TRY(plan_document_line(context, line, vat_registered, rate, inclusive));
    planned.push_back(std::move(engine_line));
  }
  return planned;
}

// Decides what issuing means for this book. With eTIMS on, the plan is marked as a send and warns
// that a credit note is the way to correct it; otherwise it counts as a posting. Creating an
// issued invoice and issuing a draft both come through here, so they are treated alike.
core::Status plan_issue_class(PlannerContext& context) {
  const core::Json book = TAVORO_TRY(plan_read(context, "aiBookContext", {}));
  if (json_member_or_null(book, "etims") == true) {
    mark_etims_send(context);
    context.plan.preview.warnings.emplace_back(
        "The invoice goes to KRA. After signing, use a credit note to correct it.");
  } else {
    raise_plan_class(context.plan, changes::AiActionClass::Post);
  }
  return {};
}

// Keeps the fields an edit may send and drops the rest, such as number, status and outstanding.
// All six keys are written, with null for an absent one. The draft edit uses the result twice, as
// its starting point and as its undo value.
core::Json document_input_fields(const core::Json& invoice) {
  core::Json input = core::Json::object();
  for (const std::string_view field :
       {"contactId", "issueDate", "dueDate", "lines", "notes", "dims"}) {
    input[std::string(field)] = json_member_or_null(invoice, field);
  }
  return input;
}

core::Status plan_sales_op(PlannerContext& context, const core::Json& operation) {
  using Planner = core::Status (*)(PlannerContext&, const core::Json&);
  // A new operation needs a handler of this signature and a row here; the names are matched
  // exactly.
  static constexpr std::pair<std::string_view, Planner> kSalesPlanners[] = {
      {"invoice.create", plan_invoice_create},
      {"invoice.update_draft", plan_invoice_update_draft},
      {"invoice.issue", plan_invoice_issue},
      {"invoice.record_payment", plan_invoice_record_payment},
      {"invoice.cancel", plan_invoice_cancel},
      {"quote.create", plan_quote_create},
      {"quote.convert", plan_quote_convert},
  };
  // A missing op reads as null, equals no name and falls through to the refusal below.
  const core::Json op = json_member_or_null(operation, "op");
  for (const auto& [name, planner] : kSalesPlanners) {
    if (op == name) return planner(context, operation);
  }
  return std::unexpected(core::out_of_coverage("Unknown sales operation."));
}

}  // namespace tavoro::db
