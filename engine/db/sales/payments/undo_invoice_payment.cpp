/*
 * Undoes a recorded invoice payment by posting a reversal of its journal entry and settling the
 * invoice again. The command reads two arguments and calls undo_invoice_payment, which checks the
 * date and does the rest inside one write_transaction. There the payment, invoice and entry are
 * loaded, the refusals run in a fixed order, and write_payment_undo makes the changes. A payment
 * counts as undone once its reversal_entry_id is set; the invoice's paid amount is summed from the
 * rows where it is still null.
 */
#include "db/sales/payments/undo_invoice_payment.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/pos/pos.hpp"
#include "db/sales/payments/customer_credit.hpp"

namespace tavoro::db {
namespace {

core::Status refuse_undo(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

core::Result<InvoicePayment> load_payment_to_undo(BooksContext& books,
                                                  std::string_view payment_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM invoice_payments WHERE id=?", {std::string(payment_id)}));
  // refuse_undo holds an error whatever its message, so TAVORO_TRY returns here and *row below is
  // reached with a row present.
  if (!row) TAVORO_TRY(refuse_undo(kPaymentNotFound));
  return read_invoice_payment_row(*row);
}

// The till takes back its own sales, where a manager's PIN approves the return.
core::Status check_not_till_sale(BooksContext& books, const Invoice& invoice) {
  // A return already running at the till passes at once, since that is where this check sends
  // people. With no active staff PIN the sale's origin is not even looked up.
  if (till_return_active(books)) return {};
  const bool pins = TAVORO_TRY(any_active_staff_pin(books));
  if (!pins) return {};
  const bool till_sale = TAVORO_TRY(invoice_of_till_sale(books, invoice.id));
  if (till_sale) {
    return refuse_undo(
        "Undo a till sale with a return at the till, where a manager's PIN approves it");
  }
  return {};
}

// What the payment put on the customer's receivables beyond what it settled of
// the invoice stayed as credit; undoing it takes that credit back, which must
// still be there unused.
core::Status check_payment_credit_unused(BooksContext& books, const Invoice& invoice,
                                         const InvoicePayment& payment, const JournalEntry& entry) {
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  core::Wide on_receivables = 0;
  for (const core::JournalLine& line : entry.draft.lines) {
    // A payment's receivables lines are negative, so subtracting turns them positive: a line of
    // -150 gives 150. Its lines on other accounts, such as the bank, do not count.
    if (line.account_id == receivables.id) on_receivables -= line.amount;
  }
  // What would be owed without this payment, less what is owed now, both floored at zero, is what
  // the payment settled. For a total of 100 paid with 150 that is 100 - 0 = 100, so the other 50
  // stayed as credit.
  const core::Wide owed_after = core::Wide{invoice.total} -
                                (core::Wide{invoice.amount_paid} - payment.amount) -
                                invoice.credited;
  const core::Wide owed_now = core::Wide{invoice.total} - invoice.amount_paid - invoice.credited;
  const core::Wide settled =
      std::max<core::Wide>(0, owed_after) - std::max<core::Wide>(0, owed_now);
  if (on_receivables <= settled) return {};
  const core::Amount unused = TAVORO_TRY(customer_credit(books, invoice.contact_id));
  // The credit is looked up for the contact, not for this payment. With 50 to take back, 50 unused
  // passes and 49 is refused.
  if (core::Wide{unused} < on_receivables - settled) return refuse_undo(kPaymentCreditUsed);
  return {};
}

std::string_view settled_status_word(core::Amount live, core::Amount credited, core::Amount total) {
  // Credit notes settle an invoice as payments do: 0 live and 30 credited out of 100 is partially
  // paid. The zero test comes first, so a total of 0 with nothing settled reads as issued, not
  // paid.
  const core::Wide settled = core::Wide{live} + credited;
  if (settled == 0) return invoice_status_word(InvoiceStatus::Issued);
  if (settled < total) return invoice_status_word(InvoiceStatus::PartiallyPaid);
  return invoice_status_word(InvoiceStatus::Paid);
}

// The write: the reversal, the payment marked undone, the invoice's paid amount
// and status from the payments still standing, the bank matches released.
core::Status write_payment_undo(BooksContext& books, const Invoice& invoice,
                                const InvoicePayment& payment, const JournalEntry& entry,
                                std::string_view undo_date) {
  const std::string invoice_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Invoice, invoice.id));
  TAVORO_TRY(claim_documents(books, {invoice_key}, "undo", core::Json{{"paymentId", payment.id}}));
  EntryDraft draft = TAVORO_TRY(
      core::reversal_entry(entry, std::string(undo_date), "Payment undone: " + entry.draft.memo));
  const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // This mark needs the reversal's id, so the posting comes first. It must also precede the sum
  // below, which would otherwise still count the payment being undone.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE invoice_payments SET reversal_entry_id=? WHERE id=?",
                         {reversal.meta.id, payment.id}));
  const SqlValue live_value = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT COALESCE(SUM(amount),0) FROM invoice_payments WHERE invoice_id=? AND "
                   "reversal_entry_id IS NULL",
                   {invoice.id}));
  // COALESCE turns the null sum of an invoice with no standing payments into 0, so undoing its
  // sole payment still yields an integer here.
  const auto* live = std::get_if<std::int64_t>(&live_value);
  if (live == nullptr) return std::unexpected(core::storage_error());
  TAVORO_TRY(
      sql_execute(books.connection, "UPDATE invoices SET amount_paid=?,status=? WHERE id=?",
                  {*live, std::string(settled_status_word(*live, invoice.credited, invoice.total)),
                   invoice.id}));
  TAVORO_TRY(unmatch_reversed_entry(books, journal_match_release(), entry));
  return {};
}

core::Result<core::Json> undo_invoice_payment_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string payment_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string undo_date = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const Invoice invoice = TAVORO_TRY(undo_invoice_payment(books, payment_id, undo_date));
  return serialize_invoice(invoice);
}

}  // namespace

core::Result<Invoice> undo_invoice_payment(BooksContext& books, std::string_view payment_id,
                                           std::string_view undo_date) {
  // The date is written into the reversal: it must be a date before anything is.
  const std::string date = TAVORO_TRY(core::parse_iso_date(undo_date));
  std::optional<Invoice> undone;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const InvoicePayment payment = TAVORO_TRY(load_payment_to_undo(inner, payment_id));
    if (payment.reversal_entry_id) TAVORO_TRY(refuse_undo(kPaymentAlreadyUndone));
    const Invoice invoice = TAVORO_TRY(get_invoice(inner, payment.invoice_id));
    TAVORO_TRY(check_not_till_sale(inner, invoice));
    const JournalEntry entry = TAVORO_TRY(get_entry(inner, payment.entry_id));
    // ISO dates sort as text in date order, so comparing strings is enough. The payment's own day
    // is allowed.
    if (date < entry.draft.date) TAVORO_TRY(refuse_undo(kUndoBeforePayment));
    TAVORO_TRY(check_payment_credit_unused(inner, invoice, payment, entry));
    TAVORO_TRY(write_payment_undo(inner, invoice, payment, entry, date));
    // Read again after the write, so the answer carries the new paid amount and status. This is
    // the body's last step, so undone is filled whenever the body succeeds, which the dereference
    // after the transaction relies on.
    undone = TAVORO_TRY(get_invoice(inner, invoice.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*undone);
}

BindingTable undo_invoice_payment_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"undoInvoicePayment", undo_invoice_payment_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
