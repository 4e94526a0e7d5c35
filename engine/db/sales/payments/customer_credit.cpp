/*
 * Works out how much credit a customer holds and lets it be set against an invoice or paid back
 * out. Both commands run their checks inside a write, post a journal entry and then record an
 * audit event. No credit figure is stored, so the entry and the payment row are what move it.
 * Setting credit against an invoice lowers the open side and leaves the ledger's sum as it was,
 * while a refund raises the ledger and leaves the open side alone. Either way the next balance
 * comes out lower by the amount.
 */
#include "db/sales/payments/customer_credit.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/invoices/invoice_claim.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditCustomerCreditApplied{"customer.credit_applied", kAuditOpen};
const AuditAction kAuditCustomerCreditRefunded{"customer.credit_refunded", kAuditOpen};

}  // namespace

struct ApplyCreditInput {
  std::string invoice_id;
  std::string date;
  // Left out, it means as much as both the invoice and the credit allow; credit_to_apply picks the
  // figure.
  std::optional<core::Amount> amount;
};

// Argument-dependent lookup on the tag reaches tavoro::db through the input type, but not an
// unnamed namespace nested in it, so this overload stays outside the unnamed blocks around it.
constexpr auto record_fields(core::RecordTag<ApplyCreditInput>) {
  using R = ApplyCreditInput;
  return core::fields(core::member<&R::invoice_id, core::as_identifier>("invoiceId"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::amount, core::as_amount>("amount"));
}

constexpr auto record_fields(core::RecordTag<RefundCreditInput>) {
  using R = RefundCreditInput;
  return core::fields(core::member<&R::contact_id, core::as_identifier>("contactId"),
                      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::reference, core::as_text>("reference"));
}

namespace {

constexpr std::size_t kMostRefundReferenceBytes = 256;
constexpr std::string_view kMoreCreditThanHeld = "That is more credit than the customer has";
constexpr std::string_view kNoCreditOnDate =
    "The customer did not have that much credit on that date";
constexpr std::string_view kCreditAmountAboveZero = "Enter an amount greater than zero";

// Holds an error whatever the message, so wrapping it in TAVORO_TRY leaves the calling function at
// that point, whichever Result type that function answers.
core::Status refuse_credit(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Expects SQL that answers one integer. Anything else, NULL included, becomes a storage error,
// which is why the sums passed in wrap themselves in COALESCE: a contact with no rows then reads
// as 0.
core::Result<core::Amount> credit_scalar(BooksContext& books, std::string_view sql,
                                         SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, params));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// Credit is never below nothing, and never more than an amount can hold.
core::Result<core::Amount> credit_of_balance(core::Wide balance) {
  // A balance of -50 gives 0 and one of 20 stays 20. The argument is wide so that
  // customer_credit_at can subtract two full amounts before the range is checked.
  if (balance < 1) return core::Amount{0};
  return core::safe_amount(balance);
}

// Uses the same separator as the memo built in payment_entry_draft, so entries for credit and for
// money received read alike.
std::string credit_memo_dash(std::string_view left, std::string_view right) {
  std::string memo(left);
  memo += " \xE2\x80\x94 ";
  memo += right;
  return memo;
}

// applyCustomerCredit's checks, in their order, inside the write; the amount.
core::Result<core::Amount> credit_to_apply(BooksContext& books, const Invoice& invoice,
                                           std::string_view date,
                                           std::optional<core::Amount> asked) {
  if ((invoice.status != InvoiceStatus::Issued && invoice.status != InvoiceStatus::PartiallyPaid) ||
      invoice.outstanding < 1) {
    TAVORO_TRY(refuse_credit("This invoice has nothing left to pay"));
  }
  // The lock date is judged before any credit is read, so a date in a locked period is refused for
  // that reason even when the customer has no credit.
  TAVORO_TRY(check_lock_date(books, date));
  const core::Amount credit = TAVORO_TRY(customer_credit(books, invoice.contact_id));
  if (credit < 1) TAVORO_TRY(refuse_credit("This customer has no credit to use"));
  // With 50 left on the invoice and 20 of credit the default is 20; with 10 left it is 10. Both
  // figures are at least 1 by now, so the checks below can turn away an asked amount but not the
  // default for its size.
  const core::Amount amount = asked.value_or(std::min(invoice.outstanding, credit));
  if (amount < 1) TAVORO_TRY(refuse_credit(kCreditAmountAboveZero));
  if (amount > credit) TAVORO_TRY(refuse_credit(kMoreCreditThanHeld));
  if (amount > invoice.outstanding) {
    TAVORO_TRY(refuse_credit("That is more than is left on the invoice"));
  }
  // Dates are compared as text, which gives calendar order for the year-first, zero-padded form.
  if (date < std::string_view(invoice.issue_date)) {
    TAVORO_TRY(refuse_credit("Credit cannot be used before the invoice date"));
  }
  // Credit must be there both now and on the date. Today's figure catches credit used since; the
  // dated one catches credit that arose later, such as 20 held from the 10th and asked for on the
  // 9th.
  const core::Amount then = TAVORO_TRY(customer_credit_at(books, invoice.contact_id, date));
  if (then < amount) TAVORO_TRY(refuse_credit(kNoCreditOnDate));
  return amount;
}

core::Result<core::Json> apply_customer_credit_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const ApplyCreditInput input =
      TAVORO_TRY(core::read_checked_record<ApplyCreditInput>(argument_at(args, 0)));
  std::optional<Invoice> applied;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Read inside the write, so the checks and the new paid amount rest on the invoice as it
    // stands there and not on an earlier copy.
    const Invoice invoice = TAVORO_TRY(get_invoice(inner, input.invoice_id));
    const core::Amount amount =
        TAVORO_TRY(credit_to_apply(inner, invoice, input.date, input.amount));
    const Account receivables = TAVORO_TRY(account_for_role(inner, core::AccountRole::Receivables));
    applied = TAVORO_TRY(apply_customer_credit(inner, invoice, input.date, amount, receivables));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return serialize_invoice(*applied);
}

core::Result<core::Json> refund_customer_credit_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const RefundCreditInput input =
      TAVORO_TRY(core::read_checked_record<RefundCreditInput>(argument_at(args, 0)));
  const JournalEntry entry = TAVORO_TRY(apply_customer_credit_amount(books, input));
  return serialize_entry(entry);
}

}  // namespace

core::Result<core::Amount> customer_credit_balance(BooksContext& books,
                                                   std::string_view contact_id) {
  // MAX works on each invoice by itself: one credited beyond its total counts as 0 and cannot hide
  // what another still owes.
  const core::Amount open = TAVORO_TRY(
      credit_scalar(books,
                    "SELECT COALESCE(SUM(MAX(0,total-amount_paid-credited)),0) FROM invoices WHERE "
                    "contact_id=? AND status IN ('issued','partially_paid')",
                    {std::string(contact_id)}));
  const core::Amount ledger = TAVORO_TRY(credit_scalar(
      books,
      "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN accounts a ON a.id=l.account_id "
      "WHERE a.role='receivables' AND l.contact_id=?",
      {std::string(contact_id)}));
  // With invoices of 50 and 10 open, and a third of 100 paid with 120, open is 60 and the ledger
  // is 160 - 120 = 40, so the balance is 20. The subtraction is done wide and then brought back
  // into range.
  return core::safe_amount(core::Wide{open} - ledger);
}

core::Result<core::Amount> customer_credit(BooksContext& books, std::string_view contact_id) {
  const core::Amount balance = TAVORO_TRY(customer_credit_balance(books, contact_id));
  return credit_of_balance(balance);
}

core::Result<core::Amount> customer_credit_at(BooksContext& books, std::string_view contact_id,
                                              std::string_view date) {
  const std::vector<SqlValue> params = {std::string(contact_id), std::string(date)};
  // Paid invoices are included because one settled today may have been open on the date; its
  // payments up to then decide. A payment undone later than the date still counts. The inner
  // COALESCEs matter: without them an invoice with no payments or no notes would give NULL, and
  // the outer SUM would skip it.
  const core::Amount open = TAVORO_TRY(credit_scalar(
      books,
      "SELECT COALESCE(SUM(MAX(0,i.total-COALESCE((SELECT SUM(p.amount) FROM invoice_payments p "
      "WHERE p.invoice_id=i.id AND p.date<=?2 AND (p.reversal_entry_id IS NULL OR (SELECT e.date "
      "FROM entries e WHERE e.id=p.reversal_entry_id)>?2)),0)-COALESCE((SELECT SUM(n.total) FROM "
      "credit_notes n WHERE n.invoice_id=i.id AND n.date<=?2 AND EXISTS(SELECT 1 FROM entry_state "
      "s WHERE s.entry_id=n.entry_id AND s.live=1)),0))),0) FROM invoices i WHERE "
      "i.contact_id=?1 AND i.issue_date<=?2 AND i.status IN ('issued','partially_paid','paid')",
      params));
  const core::Amount ledger = TAVORO_TRY(credit_scalar(
      books,
      "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
      "JOIN accounts a ON a.id=l.account_id WHERE a.role='receivables' AND l.contact_id=?1 AND "
      "e.date<=?2",
      params));
  return credit_of_balance(core::Wide{open} - ledger);
}

core::Result<Invoice> apply_customer_credit(BooksContext& books, const Invoice& invoice,
                                            std::string_view date, core::Amount amount,
                                            const Account& receivables) {
  // The claim comes before the entry and the row updates, so an invoice that cannot be claimed
  // gets neither.
  TAVORO_TRY(claim_invoice(books, invoice.id, kInvoicePayAction));
  EntryDraft draft;
  draft.date = std::string(date);
  draft.memo = credit_memo_dash("Credit used on " + invoice.number, invoice.customer_name);
  draft.source = core::EntrySource::Payment;
  draft.source_ref = invoice.number;
  const std::string line_memo = "Credit used on " + invoice.number;
  // Both lines carry the contact, so they cancel in the customer's ledger sum. Only the open side
  // moves: 60 open less 20 used is 40, against a ledger still at 40, which leaves no credit.
  draft.lines.push_back({receivables.id, amount, line_memo, invoice.contact_id, {}});
  draft.lines.push_back({receivables.id, -amount, line_memo, invoice.contact_id, {}});
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));

  const std::string id = TAVORO_TRY(new_document_id(books, "payment", std::nullopt));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO invoice_payments(id,invoice_id,entry_id,amount,date,"
                  "money_account_id,reference) VALUES(?,?,?,?,?,?,'Credit')",
                  {id, invoice.id, entry.meta.id, amount, std::string(date), receivables.id}));
  // Built on the paid amount in the invoice passed in, so the caller must have read it in this
  // same write; an older copy would overwrite a payment made in between.
  const core::Amount paid = TAVORO_TRY(core::add_amounts(invoice.amount_paid, amount));
  std::string_view status = invoice_status_word(invoice.status);
  if (invoice.status == InvoiceStatus::Issued || invoice.status == InvoiceStatus::PartiallyPaid) {
    // Credit notes count toward settling: 30 paid and 20 credited on a total of 50 is paid, while
    // 20 paid alone is partially paid.
    status = core::Wide{paid} + invoice.credited >= invoice.total
                 ? invoice_status_word(InvoiceStatus::Paid)
                 : invoice_status_word(InvoiceStatus::PartiallyPaid);
  }
  TAVORO_TRY(sql_execute(books.connection, "UPDATE invoices SET amount_paid=?,status=? WHERE id=?",
                         {paid, std::string(status), invoice.id}));
  const core::Json detail = {{"invoice", invoice.number}, {"amount", amount}};
  TAVORO_TRY(write_audit_log(books, kAuditCustomerCreditApplied, detail));
  return get_invoice(books, invoice.id);
}

core::Result<JournalEntry> apply_customer_credit_amount(BooksContext& books,
                                                        const RefundCreditInput& input) {
  std::optional<JournalEntry> posted;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    if (input.amount < 1) TAVORO_TRY(refuse_credit(kCreditAmountAboveZero));
    const Contact contact = TAVORO_TRY(get_contact(inner, input.contact_id));
    // The same two tests as for credit set against an invoice: enough now, and enough on the
    // refund's date.
    const core::Amount credit = TAVORO_TRY(customer_credit(inner, contact.id));
    if (credit < input.amount) TAVORO_TRY(refuse_credit(kMoreCreditThanHeld));
    const core::Amount then = TAVORO_TRY(customer_credit_at(inner, contact.id, input.date));
    if (then < input.amount) TAVORO_TRY(refuse_credit(kNoCreditOnDate));
    const Account money = TAVORO_TRY(get_active_account(inner, input.money_account_id));
    // Income and expense accounts are turned away by type. Receivables needs its own test by role,
    // since its type alone may pass, and a refund from it would put both lines on the one account.
    const bool pays_out = money.type == core::AccountType::Asset ||
                          money.type == core::AccountType::Liability ||
                          money.type == core::AccountType::Equity;
    if (!pays_out || (money.role && *money.role == core::AccountRole::Receivables)) {
      TAVORO_TRY(refuse_credit("Choose the account the refund is paid from"));
    }
    std::optional<std::string> reference;
    if (input.reference) {
      // The length is measured before trimming, so surrounding spaces count toward the 256 bytes.
      // A reference of nothing but spaces is then dropped.
      TAVORO_TRY(core::check_text_length(input.reference->size(), kMostRefundReferenceBytes));
      const std::string_view trimmed = trim_white_space(*input.reference);
      if (!trimmed.empty()) reference = std::string(trimmed);
    }
    const Account receivables = TAVORO_TRY(account_for_role(inner, core::AccountRole::Receivables));
    EntryDraft draft;
    draft.date = input.date;
    draft.memo = "Refund to " + contact.name;
    draft.source = core::EntrySource::Payment;
    draft.source_ref = reference;
    // A positive receivables line with the contact lifts the customer's ledger by the refund, from
    // 40 to 60 in the case of 20, and so uses up the credit. The money line carries no contact.
    draft.lines.push_back(
        {receivables.id, input.amount, std::string("Credit refunded"), contact.id, {}});
    draft.lines.push_back({money.id, -input.amount, std::nullopt, std::nullopt, {}});
    posted = TAVORO_TRY(post_entry_with_approval(inner, std::move(draft)));
    const core::Json detail = {
        {"contactId", contact.id}, {"amount", input.amount}, {"entryId", posted->meta.id}};
    TAVORO_TRY(write_audit_log(inner, kAuditCustomerCreditRefunded, detail));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*posted);
}

BindingTable customer_credit_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"applyCustomerCredit", apply_customer_credit_command},
      {"refundCustomerCredit", refund_customer_credit_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
