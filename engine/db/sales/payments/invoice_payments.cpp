/*
 * Records money received against an invoice: it checks the payment, posts an entry that clears the
 * receivable dimension by dimension, stores a payment row and updates the invoice's paid amount
 * and status. Recording ends in pay_current_invoice inside a write, so the copy of the invoice
 * that is checked is the one the update is built on. Money beyond the outstanding amount goes to
 * the receivables ledger but not to the payment row, which is how a customer comes to hold credit.
 * A repeated command with the same external reference and content answers the first payment's
 * invoice and pays nothing more.
 */
#include "db/sales/payments/invoice_payments.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/arg_record.hpp"
#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/external_refs/external_ref_digest.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/sales/invoices/invoice_claim.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditInvoiceOverpaid{"invoice.overpaid", kAuditOpen};

}  // namespace

constexpr auto record_fields(core::RecordTag<InvoicePaymentInput>) {
  using R = InvoicePaymentInput;
  return core::list_fields(
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::reference, core::as_text>("reference"),
      core::member<&R::external_ref, core::as_text>("externalRef"));
}

namespace {

// Told in two cases: a status that takes no payment, and an open status with nothing outstanding.
constexpr std::string_view kInvoiceNotPayable =
    "This invoice is a draft or already paid or void. Issue a draft before recording payments";

core::Status refuse_payment(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

bool payment_account_role_is(const Account& account, core::AccountRole role) {
  return account.role && *account.role == role;
}

// Receivables is refused under either setting, since the entry would take money from and put it on
// the same account. MoneyRoles then asks for a cash, bank or mobile money role, and an account
// with no role fails; otherwise any type but income and expense will do.
core::Status check_payment_money_account(const Account& money, const Account& receivables,
                                         MoneyAccounts accounts) {
  if (money.id == receivables.id) return refuse_payment(kCannotReceivePayments);
  if (accounts == MoneyAccounts::MoneyRoles) {
    if (!payment_account_role_is(money, core::AccountRole::Cash) &&
        !payment_account_role_is(money, core::AccountRole::Bank) &&
        !payment_account_role_is(money, core::AccountRole::MobileMoney)) {
      return refuse_payment(kCannotReceivePayments);
    }
    return {};
  }
  if (money.type == core::AccountType::Income || money.type == core::AccountType::Expense) {
    return refuse_payment(kCannotReceivePayments);
  }
  return {};
}

// A fixed order of dimensions makes the splits and the entry's lines come out in the same order
// whatever order the pieces were read in.
void sort_pieces(std::vector<DimsAmount>& pieces) {
  std::stable_sort(pieces.begin(), pieces.end(), [](const DimsAmount& a, const DimsAmount& b) {
    return core::dims_less(a.dims, b.dims);
  });
}

// Answers a pointer into the vector, or null when no piece has exactly these dimensions. Adding to
// the vector may make the pointer invalid, so it is looked up afresh for each part.
DimsAmount* piece_on(std::vector<DimsAmount>& pieces, const core::Dims& dims) {
  const auto found = std::find_if(pieces.begin(), pieces.end(),
                                  [&dims](const DimsAmount& piece) { return piece.dims == dims; });
  return found == pieces.end() ? nullptr : &*found;
}

// A dimension with no piece counts as 0, so a split that has no part for it simply adds no line.
core::Amount amount_on(const std::vector<DimsAmount>& pieces, const core::Dims& dims) {
  const auto found = std::find_if(pieces.begin(), pieces.end(),
                                  [&dims](const DimsAmount& piece) { return piece.dims == dims; });
  return found == pieces.end() ? 0 : found->amount;
}

core::Result<core::Amount> pieces_total(const std::vector<DimsAmount>& pieces) {
  core::Amount total = 0;
  for (const DimsAmount& piece : pieces) total = TAVORO_TRY(core::add_amounts(total, piece.amount));
  return total;
}

// What the invoice's receivable still holds on each of its dimensions once the
// payments not undone and the live credit notes are taken off, dimension by
// dimension. A credit on dimensions the invoice never had (credit used from
// elsewhere carries none) comes off what is left in proportion. A piece taken
// below nothing weighs nothing.
core::Result<std::vector<DimsAmount>> remaining_receivable_pieces(BooksContext& books,
                                                                  const std::string& invoice_id,
                                                                  std::vector<DimsAmount> pieces) {
  // Undone payments are left out by their reversal entry and credit notes by the live flag, so
  // what they had cleared is owed again. Entries made from customer credit are in invoice_payments
  // too and are read like any other payment.
  const std::vector<RowMap> settling = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT entry_id FROM invoice_payments WHERE invoice_id=?1 AND reversal_entry_id IS NULL "
      "UNION ALL SELECT n.entry_id FROM credit_notes n JOIN entry_state s ON "
      "s.entry_id=n.entry_id WHERE n.invoice_id=?1 AND s.live=1",
      {invoice_id}));
  core::Amount unplaced = 0;
  for (const RowMap& row : settling) {
    const std::string_view entry_id = TAVORO_TRY(row_str(row, "entry_id"));
    // Just the credit side is read. An entry that uses customer credit has a receivables line on
    // each side, and taking both would cancel out what it settled.
    const std::vector<DimsAmount> credits =
        TAVORO_TRY(receivable_pieces(books, entry_id, EntrySide::Credit));
    for (const DimsAmount& credit : credits) {
      DimsAmount* piece = piece_on(pieces, credit.dims);
      if (piece == nullptr) {
        // Held back until the matching credits are taken off, because the spread below is weighted
        // by what is left after them.
        unplaced = TAVORO_TRY(core::add_amounts(unplaced, credit.amount));
      } else {
        piece->amount = TAVORO_TRY(core::safe_amount(core::Wide{piece->amount} - credit.amount));
      }
    }
  }
  // An overpaid piece can stand below 0 here: 60 less credits of 75 is -15. It becomes 0, and the
  // 15 is not moved to another dimension.
  for (DimsAmount& piece : pieces) piece.amount = std::max<core::Amount>(piece.amount, 0);
  const core::Amount left = TAVORO_TRY(pieces_total(pieces));
  // Capped at what is left, so the spread cannot take more than the pieces hold. With 60 on A, 40
  // on B and 20 unplaced, A gives up 12 and B 8, leaving 48 and 32.
  const std::vector<DimsAmount> spread =
      TAVORO_TRY(split_amount_pro_rata(std::min(unplaced, left), pieces));
  // The pointer is used without a null test, which relies on the split answering dimensions that
  // come from these same pieces.
  for (const DimsAmount& part : spread) piece_on(pieces, part.dims)->amount -= part.amount;
  return pieces;
}

// The received amount's share on each dimension: what the ledger still shows
// over the remaining pieces, any excess over the invoice's own pieces.
core::Result<std::vector<DimsAmount>> credit_shares(const std::vector<DimsAmount>& invoice_pieces,
                                                    const std::vector<DimsAmount>& remaining,
                                                    core::Amount received) {
  const core::Amount remaining_total = TAVORO_TRY(pieces_total(remaining));
  // Receiving 120 when 60 and 40 remain splits 100 as 60 and 40, then the excess 20 as 12 and 8 by
  // the invoice's own pieces, giving shares of 72 and 48. The excess needs those original weights
  // because the remaining ones are used up by then.
  const core::Amount ledger_applied = std::min(remaining_total, received);
  std::vector<DimsAmount> shares = TAVORO_TRY(split_amount_pro_rata(ledger_applied, remaining));
  const std::vector<DimsAmount> excess =
      TAVORO_TRY(split_amount_pro_rata(received - ledger_applied, invoice_pieces));
  for (const DimsAmount& part : excess) {
    DimsAmount* share = piece_on(shares, part.dims);
    if (share == nullptr) {
      // A dimension already cleared has no share of its own to add to, so the excess brings it
      // back in as a new piece.
      shares.push_back(part);
    } else {
      share->amount = TAVORO_TRY(core::add_amounts(share->amount, part.amount));
    }
  }
  sort_pieces(shares);
  const core::Amount shared = TAVORO_TRY(pieces_total(shares));
  // The shares become the receivables lines, so they must add up to exactly what was received; a
  // mismatch stops the payment before anything is posted.
  if (shared != received) return std::unexpected(core::storage_error());
  return shares;
}

struct PaymentAccounts {
  Account money;
  Account receivables;
};

// The fee and the withheld VAT are parts of received, not additions to it. The applied amount is
// the part the invoice can take, so received less applied is the overpayment.
struct PaymentAmounts {
  core::Amount received = 0;
  core::Amount applied = 0;
  core::Amount fee = 0;
  core::Amount withheld_vat = 0;
};

core::Result<EntryDraft> payment_entry_draft(BooksContext& books, const Invoice& invoice,
                                             const InvoicePaymentInput& input,
                                             const PaymentAccounts& accounts,
                                             const PaymentAmounts& amounts) {
  // Reads the entry id without a test; apply_invoice_payment has already refused an invoice that
  // has none.
  std::vector<DimsAmount> invoice_pieces =
      TAVORO_TRY(receivable_pieces(books, *invoice.entry_id, EntrySide::Debit));
  sort_pieces(invoice_pieces);
  // The pieces are passed by value, so invoice_pieces keeps the original amounts that
  // credit_shares needs for an excess.
  const std::vector<DimsAmount> remaining =
      TAVORO_TRY(remaining_receivable_pieces(books, invoice.id, invoice_pieces));
  const std::vector<DimsAmount> shares =
      TAVORO_TRY(credit_shares(invoice_pieces, remaining, amounts.received));
  // Fee and VAT are split by the shares, so each dimension bears them in proportion to what it
  // receives and its lines balance by themselves.
  const std::vector<DimsAmount> fees = TAVORO_TRY(split_amount_pro_rata(amounts.fee, shares));
  const std::vector<DimsAmount> withheld =
      TAVORO_TRY(split_amount_pro_rata(amounts.withheld_vat, shares));

  // Looked up when the first share needs them and then kept, so a payment with no fee and no
  // withheld VAT does not depend on accounts for those roles being set up.
  std::optional<Account> withheld_account;
  std::optional<Account> fee_account;
  EntryDraft draft;
  draft.date = input.date;
  draft.memo = "Payment for " + invoice.number + " \xE2\x80\x94 " + invoice.customer_name;
  draft.source = core::EntrySource::Payment;
  draft.source_ref = invoice.number;
  for (const DimsAmount& share : shares) {
    const core::Amount withheld_share = amount_on(withheld, share.dims);
    const core::Amount fee_share = amount_on(fees, share.dims);
    if (withheld_share > 0) {
      if (!withheld_account) {
        withheld_account =
            TAVORO_TRY(account_for_role(books, core::AccountRole::VatWithheldByCustomers));
      }
      draft.lines.push_back({withheld_account->id, withheld_share,
                             std::string("VAT withheld by customer"), invoice.contact_id,
                             share.dims});
    }
    // The rest of the share after its deductions: a share of 100 with a fee of 2 and 5 withheld
    // puts 93 on the money account and takes 100 off receivables. When the deductions use up the
    // share, no money line is written.
    const core::Amount money = share.amount - fee_share - withheld_share;
    if (money > 0) {
      draft.lines.push_back({accounts.money.id, money, std::nullopt, std::nullopt, share.dims});
    }
    if (fee_share > 0) {
      if (!fee_account) {
        fee_account = TAVORO_TRY(account_for_role(books, core::AccountRole::TransactionFees));
      }
      draft.lines.push_back({fee_account->id, fee_share, std::string("Fee deducted by the bank"),
                             std::nullopt, share.dims});
    }
    // The whole share is taken off, any overpayment included, and the contact is on the line. That
    // is what lets customer_credit_balance find the surplus.
    draft.lines.push_back(
        {accounts.receivables.id, -share.amount, std::nullopt, invoice.contact_id, share.dims});
  }
  return draft;
}

// Credit notes settle an invoice as payments do: 60 paid and 40 credited on 100 is paid, 59 and 40
// is not. The sum is made wide so that two large amounts cannot overflow.
InvoiceStatus paid_status(core::Amount paid, core::Amount credited, core::Amount total) {
  return core::Wide{paid} + credited < total ? InvoiceStatus::PartiallyPaid : InvoiceStatus::Paid;
}

struct PaymentCheck {
  PaymentAccounts accounts;
  PaymentAmounts amounts;
};

// The invoice, the amount, the money account, the fee and the VAT withheld, in
// the order their refusals are told.
core::Result<PaymentCheck> check_payment(BooksContext& books, const Invoice& invoice,
                                         const InvoicePaymentInput& input, core::Amount fee,
                                         std::optional<core::Amount> withheld_vat,
                                         MoneyAccounts accounts) {
  if (invoice.status != InvoiceStatus::Issued && invoice.status != InvoiceStatus::PartiallyPaid) {
    TAVORO_TRY(refuse_payment(kInvoiceNotPayable));
  }
  PaymentCheck checked;
  PaymentAmounts& amounts = checked.amounts;
  // No amount means all that is outstanding. If that is 0, the next check refuses it as an amount,
  // while a given amount gets past it and is refused as not payable.
  amounts.received = input.amount.value_or(invoice.outstanding);
  if (amounts.received < 1) TAVORO_TRY(refuse_payment("Enter a payment amount greater than zero"));
  // What the payment row and the invoice will record. Receiving 120 with 100 outstanding applies
  // 100.
  amounts.applied = std::min(amounts.received, invoice.outstanding);
  // An issued invoice with nothing left (all of it discounted or credited) is as
  // good as paid: no payment row can hold nothing.
  if (amounts.applied < 1) TAVORO_TRY(refuse_payment(kInvoiceNotPayable));
  checked.accounts.money = TAVORO_TRY(get_active_account(books, input.money_account_id));
  checked.accounts.receivables =
      TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  TAVORO_TRY(
      check_payment_money_account(checked.accounts.money, checked.accounts.receivables, accounts));
  // The fee must stay below what was received: on 100, a fee of 99 passes and one of 100 does not.
  // VAT withheld is looser, since fee and VAT together may equal the whole amount.
  if (fee < 0 || fee >= amounts.received) TAVORO_TRY(refuse_payment("Check the payment fee"));
  amounts.fee = fee;
  amounts.withheld_vat = withheld_vat.value_or(0);
  // What the customer withheld is part of what clears the receivable, beside the fee.
  if (amounts.withheld_vat < 0 ||
      core::Wide{amounts.withheld_vat} + amounts.fee > amounts.received) {
    TAVORO_TRY(refuse_payment("Check the VAT withheld"));
  }
  return checked;
}

// The write itself: entry, payment row, overpayment audit, invoice status.
core::Result<RecordedPayment> apply_invoice_payment(BooksContext& books, const Invoice& invoice,
                                                    const InvoicePaymentInput& input,
                                                    const PaymentAccounts& accounts,
                                                    const PaymentAmounts& amounts) {
  // Without its entry there are no receivable pieces to clear, so this stops before the claim and
  // before anything is written.
  if (!invoice.entry_id) return std::unexpected(core::storage_error());
  TAVORO_TRY(claim_invoice(books, invoice.id, kInvoicePayAction));
  EntryDraft draft = TAVORO_TRY(payment_entry_draft(books, invoice, input, accounts, amounts));
  JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));

  // Built from the external reference when the caller gave one.
  const std::string id = TAVORO_TRY(new_document_id(books, "payment", input.external_ref));
  std::optional<std::string> reference;
  if (input.reference) {
    const std::string_view trimmed = trim_white_space(*input.reference);
    if (!trimmed.empty()) reference = std::string(trimmed);
  }
  // The amount stored is the applied one. The invoice's payments therefore do not exceed what it
  // had outstanding, and the surplus shows in the ledger and in the audit event below.
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO invoice_payments(external_ref,id,invoice_id,entry_id,amount,"
                  "date,money_account_id,reference) VALUES(?,?,?,?,?,?,?,?)",
                  {sql_optional_text(input.external_ref), id, invoice.id, entry.meta.id,
                   amounts.applied, input.date, accounts.money.id, sql_optional_text(reference)}));

  if (amounts.applied < amounts.received) {
    const core::Json detail = {{"number", invoice.number},
                               {"credit", amounts.received - amounts.applied}};
    TAVORO_TRY(write_audit_log(books, kAuditInvoiceOverpaid, detail));
  }

  // Adds to the paid amount of the copy passed in, which must have been read inside this write;
  // otherwise a payment made in between would be overwritten.
  const core::Amount paid = TAVORO_TRY(core::add_amounts(invoice.amount_paid, amounts.applied));
  const InvoiceStatus status = paid_status(paid, invoice.credited, invoice.total);
  TAVORO_TRY(sql_execute(books.connection, "UPDATE invoices SET amount_paid=?,status=? WHERE id=?",
                         {paid, std::string(invoice_status_word(status)), invoice.id}));
  // The row changed in those two columns only; reading it back again would
  // parse its lines a second time for every tender of a till sale.
  Invoice updated = invoice;
  // Brings the copy into line with the row just updated, so a caller paying the same invoice again
  // can go on from it.
  set_invoice_paid(updated, paid, status);
  return RecordedPayment{std::move(updated), std::move(entry)};
}

// The checks and the write, on the invoice as read inside the write.
core::Result<RecordedPayment> pay_current_invoice(BooksContext& books, const Invoice& current,
                                                  const InvoicePaymentInput& input,
                                                  core::Amount fee,
                                                  std::optional<core::Amount> withheld_vat,
                                                  MoneyAccounts accounts) {
  const PaymentCheck checked =
      TAVORO_TRY(check_payment(books, current, input, fee, withheld_vat, accounts));
  return apply_invoice_payment(books, current, input, checked.accounts, checked.amounts);
}

// What the digest is kept of: the invoice named and the payment as read, so the
// same reference on another invoice's payment is told apart, while the object
// and array forms of one payment, or an amount given as null, are not.
core::Json payment_digest_argument(const std::string& invoice_id,
                                   const InvoicePaymentInput& input) {
  core::Json read = {
      {"invoiceId", invoice_id}, {"date", input.date}, {"moneyAccountId", input.money_account_id}};
  // Optional values are added when present, so a payment with no amount and one that spells out
  // the outstanding amount have different digests.
  if (input.amount) read["amount"] = *input.amount;
  if (input.reference) read["reference"] = *input.reference;
  if (input.external_ref) read["externalRef"] = *input.external_ref;
  return read;
}

// The invoice of the payment already made with the reference, when the digest
// allows answering it.
core::Result<std::optional<std::string>> invoice_paid_with(BooksContext& books,
                                                           const std::string& reference,
                                                           const std::string& digest) {
  // An empty answer means the reference is unused and the payment may go ahead. A used reference
  // whose digest does not match ends in an error and does not reach the invoice lookup.
  const std::optional<std::string> payment_id =
      TAVORO_TRY(invoice_payment_id_by_external_ref(books, reference));
  if (!payment_id) return std::optional<std::string>();
  TAVORO_TRY(check_external_ref_digest(books, "payment", reference, digest, kPaymentRefTaken));
  const SqlValue invoice_id = TAVORO_TRY(query_scalar(
      books.connection, "SELECT invoice_id FROM invoice_payments WHERE id=?", {*payment_id}));
  const auto* text = std::get_if<std::string>(&invoice_id);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return std::optional<std::string>(*text);
}

core::Result<core::Json> record_invoice_payment_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::string invoice_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  InvoicePaymentInput input = TAVORO_TRY(read_invoice_payment_input(argument_at(args, 1)));
  // The parsed reference replaces the one that came in before the digest is made, so the digest,
  // the look-up and the stored row all use the same text.
  input.external_ref = TAVORO_TRY(parse_external_ref(
      input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
  std::string digest;
  if (input.external_ref) {
    digest = TAVORO_TRY(argument_digest(payment_digest_argument(invoice_id, input)));
    // A repeat is answered from here without opening a write. The digest check still applies, so
    // the same reference with other content is refused.
    const std::optional<std::string> first =
        TAVORO_TRY(invoice_paid_with(books, *input.external_ref, digest));
    if (first) {
      const Invoice invoice = TAVORO_TRY(get_invoice(books, *first));
      return serialize_invoice(invoice);
    }
  }
  // The invoice to answer with. The body changes it when it finds the reference already used.
  std::string answered_id = invoice_id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    if (input.external_ref) {
      // Another writer may have recorded it since the look-up above.
      const std::optional<std::string> first =
          TAVORO_TRY(invoice_paid_with(inner, *input.external_ref, digest));
      if (first) {
        answered_id = *first;
        return {};
      }
    }
    const Invoice invoice = TAVORO_TRY(get_invoice(inner, invoice_id));
    // Called inside a write, so the invoice read on the line above is used as it is and not read a
    // second time.
    TAVORO_TRY(record_current_invoice_payment(inner, invoice, input, 0, MoneyAccounts::MoneyRoles));
    if (input.external_ref) {
      // Kept in the same write as the payment, so a later repeat of the reference has a digest to
      // be compared with.
      TAVORO_TRY(keep_external_ref_digest(inner, "payment", *input.external_ref, digest));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Read after the write so that both outcomes, a new payment or one found inside the write, are
  // answered from what is stored.
  const Invoice stored = TAVORO_TRY(get_invoice(books, answered_id));
  return serialize_invoice(stored);
}

}  // namespace

core::Result<InvoicePaymentInput> read_invoice_payment_input(const core::Json& argument) {
  return core::read_checked_value<read_whole_record<InvoicePaymentInput>>(argument);
}

core::Result<RecordedPayment> record_invoice_payment(BooksContext& books, const Invoice& invoice,
                                                     const InvoicePaymentInput& input,
                                                     core::Amount fee, MoneyAccounts accounts) {
  return record_invoice_payment_with_fee(books, invoice, input, fee, std::nullopt, accounts);
}

core::Result<RecordedPayment> record_invoice_payment_with_fee(
    BooksContext& books, const Invoice& invoice, const InvoicePaymentInput& input, core::Amount fee,
    std::optional<core::Amount> withheld_vat, MoneyAccounts accounts) {
  std::optional<RecordedPayment> recorded;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The invoice as it stands inside the write, in case another payment came first.
    const Invoice current = TAVORO_TRY(get_invoice(inner, invoice.id));
    recorded = TAVORO_TRY(pay_current_invoice(inner, current, input, fee, withheld_vat, accounts));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*recorded);
}

core::Result<RecordedPayment> record_current_invoice_payment(BooksContext& books,
                                                             const Invoice& current,
                                                             const InvoicePaymentInput& input,
                                                             core::Amount fee,
                                                             MoneyAccounts accounts) {
  // At depth 0 no write is open, so the caller's copy may be stale and the path that reads the
  // invoice again is taken. Deeper, the caller vouches that it read the invoice in the write under
  // way, which saves a read for each of several payments.
  if (books.write_depth == 0) {
    return record_invoice_payment_with_fee(books, current, input, fee, std::nullopt, accounts);
  }
  std::optional<RecordedPayment> recorded;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    recorded = TAVORO_TRY(pay_current_invoice(inner, current, input, fee, std::nullopt, accounts));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*recorded);
}

core::Status record_paid_now(BooksContext& books, const Invoice& invoice, const PaidNow& paid_now) {
  // The amount is left unset, so the payment covers all that is outstanding. It is dated the day
  // of issue, and an invoice with nothing to pay is refused rather than passed over.
  InvoicePaymentInput input;
  input.date = invoice.issue_date;
  input.money_account_id = paid_now.money_account_id;
  input.reference = paid_now.reference;
  // The recorded payment is dropped, so a caller that needs the new paid amount or status must
  // read the invoice again.
  TAVORO_TRY(record_invoice_payment(books, invoice, input, 0, MoneyAccounts::MoneyRoles));
  return {};
}

BindingTable invoice_payment_bindings() {
  // Static, so the array outlives the call that hands out the table.
  static constexpr MethodBinding kBindings[] = {
      {"recordInvoicePayment", record_invoice_payment_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
