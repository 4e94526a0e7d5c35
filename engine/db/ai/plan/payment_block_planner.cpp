// Payment runs, and the files that leave the books for banks, payroll and the
// withholding return. None of them sends money: a run is paid outside the
// books and a file is produced for a person to review and download, which is
// why a produced file cannot be undone.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "core/actor.hpp"
#include "core/json_lookup.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/book_context.hpp"
#include "db/ai/plan/block_operations.hpp"
#include "db/ai/plan/planner_lookups.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

using core::json_member_or_null;

// Lays out payment run and file operations as plan steps in the context; nothing is carried out
// here. Each planner follows the same path: read the records it depends on, push its step, say how
// the step is undone or why it cannot be, and add a preview line. Planners for an existing run
// start with read_payment_run, which also shows who is paid, how much and where to. Suppliers
// appear there under the acting person's alias, and destinations are cut to their ending. The
// first error stops the operation and goes back to the caller.
constexpr std::string_view kNoDestination = "Destination missing; check the payment instructions";

// The acting person's alias of a contact, as the assistant was shown it: the
// stored one, else the generated form ("Contact " and ten hex digits of the
// digest of user, kind and id), which is what the alias store gives it.
core::Result<std::string> payee_alias(BooksContext& books, std::string_view contact_id) {
  // The same user id serves the lookup and the generated form, so both belong to one person.
  // Without a session actor, ai_actor_id gets a null pointer and still names a user.
  const std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  const SqlValue stored = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT alias FROM ai_aliases WHERE user_id=? AND kind='contact' AND real_id=?",
                   {user, std::string(contact_id)}));
  // Anything but text, such as no stored alias, falls through to the generated form, which is
  // worked out here but not saved.
  if (const auto* alias = std::get_if<std::string>(&stored)) return *alias;
  return generated_alias(user, "contact", contact_id);
}

std::string payee_destination(const core::Json& details) {
  // Cash is settled first, so a payee paid in cash shows no account ending even when one is on
  // record.
  if (json_member_or_null(details, "method") == "cash") return "Cash";
  // The order decides: a payee with both an account and a till is shown by the account.
  for (const std::string_view field : {"account", "accountReference", "paybill", "till"}) {
    const core::Json value = json_member_or_null(details, field);
    // The type is checked before the text is taken, because get_ref throws on a value of another
    // type. An empty text counts as missing, and the next field is tried.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) continue;
    const std::string& text = value.get_ref<const std::string&>();
    // Shows the last three characters, so "123456789" gives "Destination ending 789". The size
    // test matters for short text: with two characters, 2 - 3 would wrap to a huge position and
    // substr would throw. Text of three characters or fewer is shown whole.
    return "Destination ending " + text.substr(text.size() > 3 ? text.size() - 3 : 0);
  }
  return std::string(kNoDestination);
}

// Formats minor units in the book's own currency. The currency code also serves as the symbol, and
// the number of decimals follows from it.
core::Result<std::string> book_money_text(PlannerContext& context, core::Amount minor) {
  const core::Json book = TAVORO_TRY(ai_book_context(context.books, context.calls.context_reads));
  const std::string currency = TAVORO_TRY(plan_text(book, "currency"));
  const core::CurrencyStyle style{currency, currency, core::currency_exponent(currency)};
  return core::format_money(minor, style, true);
}

// One line per supplier the run pays (alias, amount and where it goes), then
// the number of suppliers and of bills.
core::Status push_payee_lines(PlannerContext& context, const core::Json& run) {
  const core::Json suppliers =
      json_member_or_null(json_member_or_null(run, "preview"), "suppliers");
  // A run without a supplier list is not an error: it adds no lines at all, not even the two
  // counts.
  if (!suppliers.is_array()) return {};
  for (const core::Json& supplier : suppliers) {
    const std::string contact = TAVORO_TRY(plan_text(supplier, "contactId"));
    // Read only for its check. An error here stops the plan, but the name itself is dropped and
    // the preview shows the alias instead.
    TAVORO_TRY(plan_text(supplier, "name"));
    const std::string alias = TAVORO_TRY(payee_alias(context.books, contact));
    const core::Json cash = json_member_or_null(supplier, "cash");
    // A missing or fractional amount means the stored run cannot be read as money, so the plan
    // stops rather than show a wrong figure.
    if (!cash.is_number_integer()) return std::unexpected(core::storage_error());
    const core::Amount minor = TAVORO_TRY(plan_stored_amount(cash));
    const std::string display = TAVORO_TRY(book_money_text(context, minor));
    push_preview_line(context, "Payee " + alias, std::nullopt,
                      display + "; " + payee_destination(json_member_or_null(supplier, "details")));
  }
  // Bills are counted from the run's own lines, not from its preview, and a run without such a
  // list counts as 0.
  const core::Json bills = json_member_or_null(run, "lines");
  push_preview_line(context, "Supplier count", std::nullopt, std::to_string(suppliers.size()));
  push_preview_line(context, "Bill count", std::nullopt,
                    std::to_string(bills.is_array() ? bills.size() : 0));
  return {};
}

// Loads the run and hands back its id for the caller's step. The payee lines are pushed here, so
// they stand ahead of the caller's own preview line.
core::Result<std::string> read_payment_run(PlannerContext& context, const core::Json& op) {
  std::string id = TAVORO_TRY(plan_text(op, "id"));
  const core::Json run = TAVORO_TRY(load_plan_document(context, "getPaymentRun", id));
  TAVORO_TRY(push_payee_lines(context, run));
  return id;
}

// Undoing means cancelling the run, with getPaymentRun on the same id as the guard read. The
// cancel date is fixed while planning, not when the undo is carried out.
core::Status push_run_cancel_restore(PlannerContext& context, const std::string& id) {
  const std::string today = TAVORO_TRY(ai_today(context.books, context.calls.context_reads));
  push_undo_restore(context, "cancelPaymentRun",
                    {core::Json(id), core::Json(today), core::Json("Undo assistant payment run")},
                    "getPaymentRun", {core::Json(id)});
  return {};
}

}  // namespace

core::Status plan_payment_run_create(PlannerContext& context, const core::Json& op) {
  const core::Json draft = json_member_or_null(op, "draft");
  const core::Json lines = TAVORO_TRY(require_line_list(draft, "lines"));
  // All bills are loaded before any amount is read, so a bill that cannot be loaded is reported
  // ahead of a bad amount on an earlier line.
  for (const core::Json& line : lines) {
    const std::string bill = TAVORO_TRY(plan_text(line, "billId"));
    TAVORO_TRY(load_plan_document(context, "getBill", bill));
  }
  core::Json allocations = core::Json::array();
  // The second pass keeps one allocation per line, in the order given; two lines for the same bill
  // are not merged.
  for (const core::Json& line : lines) {
    const core::Amount amount = TAVORO_TRY(plan_positive_money(line, "amount"));
    allocations.push_back(
        core::Json{{"billId", json_member_or_null(line, "billId")}, {"amount", amount}});
  }
  // Members left out of the draft are passed on as null. The step's index is kept because the undo
  // entry needs it.
  const std::size_t step = TAVORO_TRY(
      push_plan_step(context, "createPaymentRun",
                     {core::Json{{"moneyAccountId", json_member_or_null(draft, "moneyAccountId")},
                                 {"paymentDate", json_member_or_null(draft, "paymentDate")},
                                 {"lines", std::move(allocations)},
                                 {"branchId", json_member_or_null(draft, "branchId")},
                                 {"note", json_member_or_null(draft, "note")}}}));
  // The run has no id until the step has been carried out, so the undo names the step that creates
  // it.
  push_undo_created(context, step, "payment_runs", "cancelPaymentRun");
  push_preview_line(context, "Create payment run", std::nullopt, "Draft for review");
  return {};
}

core::Status plan_payment_run_submit(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(read_payment_run(context, op));
  TAVORO_TRY(push_plan_step(context, "submitPaymentRun", {core::Json(id)}));
  // Undoing a submission cancels the whole run; it does not take it back to a draft.
  TAVORO_TRY(push_run_cancel_restore(context, id));
  push_preview_line(context, "Submit payment run", std::nullopt,
                    "Follows the saved approval route");
  return {};
}

core::Status plan_payment_run_file(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(read_payment_run(context, op));
  // The layout is passed on as given, or as null when the operation names none.
  TAVORO_TRY(push_plan_step(context, "producePaymentRunFile",
                            {core::Json(id), json_member_or_null(op, "layout")}));
  mark_not_undoable(context,
                    "Not undone: a produced file may have been downloaded. Cancel the run in "
                    "Payments if it will not be used.");
  // Goes into the preview's interpretation notes, apart from the lines, so the person approving is
  // told that no money moves.
  context.plan.preview.interpretation.emplace_back(
      "Open and review the exact file before approving. Producing it does not send funds.");
  push_preview_line(context, "Produce payment file", std::nullopt,
                    "Review each supplier and outcome");
  return {};
}

core::Status plan_payment_run_mark_paid(PlannerContext& context, const core::Json& op) {
  const std::string id = TAVORO_TRY(read_payment_run(context, op));
  // The reference and the list of failures go to the step as they stand, null when left out; only
  // the run itself is read beforehand.
  TAVORO_TRY(push_plan_step(
      context, "confirmPaymentRun",
      {core::Json{{"runId", id},
                  {"confirmationReference", json_member_or_null(op, "confirmationReference")},
                  {"failed", json_member_or_null(op, "failed")}}}));
  // The undo is the same as for a submission: the run is cancelled as a whole, whatever was
  // confirmed or marked as failed.
  TAVORO_TRY(push_run_cancel_restore(context, id));
  push_preview_line(context, "Record confirmed payments", std::nullopt,
                    "Review each supplier and outcome");
  return {};
}

core::Status plan_payroll_file(PlannerContext& context, const core::Json& op) {
  const std::string run = TAVORO_TRY(plan_text(op, "runId"));
  // The loaded run is not used further: the call is there for the read, and a run that cannot be
  // loaded stops the plan before any step is pushed.
  TAVORO_TRY(load_plan_document(context, "payrollRun", run));
  TAVORO_TRY(push_plan_step(context, "aiPayrollFile",
                            {core::Json{{"runId", run},
                                        {"file", json_member_or_null(op, "file")},
                                        {"bank", json_member_or_null(op, "bank")}}}));
  mark_not_undoable(context,
                    "Not undone: a payroll file may have been downloaded. File production does not "
                    "record a payment or filing.");
  push_preview_line(context, "Prepare payroll file", std::nullopt,
                    "Review the exact file before downloading");
  return {};
}

core::Status plan_wht_itax_csv(PlannerContext& context, const core::Json& op) {
  // A return file names no certificate: the read holds the grant to see them,
  // not the list.
  TAVORO_TRY(
      plan_read(context, "withholdingCertificates", {core::Json{{"ids", core::Json::array()}}}));
  // There is no record id here: the period and the kind say what the file covers, and each is
  // passed on as null when left out.
  TAVORO_TRY(push_plan_step(context, "withholdingItaxCsv",
                            {core::Json{{"from", json_member_or_null(op, "from")},
                                        {"to", json_member_or_null(op, "to")},
                                        {"kind", json_member_or_null(op, "kind")}}}));
  mark_not_undoable(context,
                    "Not undone: a return file may have been downloaded. No filing is recorded.");
  push_preview_line(context, "Prepare withholding return", std::nullopt,
                    "Review the exact file and layout warnings before filing");
  return {};
}

}  // namespace tavoro::db
