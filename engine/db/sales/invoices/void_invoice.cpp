/*
 * Voids an invoice in one transaction and answers it as stored afterwards. void_invoice loads the
 * invoice, check_voidable refuses or answers the trimmed reason, and write_invoice_void makes the
 * changes. For an issued invoice that means reversing the sale entry, then taking back stock and
 * cost; for a draft both are skipped. Rejected eTIMS documents, the status and the audit record
 * follow in either case. An error at any step leaves the body early, so the earlier steps are
 * undone with it.
 */
#include "db/sales/invoices/void_invoice.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/money.hpp"
#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/sales/invoices/invoice_claim.hpp"
#include "db/sales_links/sales_links.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditInvoiceVoid{"invoice.void", kAuditOpen};

// Counted in bytes on the reason as given, before trimming: 4,096 passes and 4,097 is refused,
// even if the excess is white space.
inline constexpr std::size_t kMostVoidReasonBytes = 4'096;

// Always an error, so wrapping a call in TAVORO_TRY leaves the calling function with this refusal.
core::Status refuse_invoice_void(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Two things hold an invoice: eTIMS data stored on it, or a sale document in the outbox in any
// state but FAILED. A PENDING document therefore blocks the void while a rejected one does not.
// One matching row is enough.
core::Status check_invoice_not_on_etims(BooksContext& books, const Invoice& invoice) {
  const std::optional<RowMap> found = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM invoices WHERE id=?1 AND etims_json IS NOT NULL UNION ALL "
      "SELECT 1 FROM etims_outbox WHERE invoice_id=?1 AND kind='sale' AND state<>'FAILED' "
      "LIMIT 1",
      {invoice.id}));
  if (found) return refuse_invoice_void(kInvoiceOnEtims);
  return {};
}

// The checks of a void in the order their refusals are told; answers the
// trimmed reason.
core::Result<std::string> check_voidable(BooksContext& books, const Invoice& invoice,
                                         std::string_view reason, std::string_view void_date) {
  if (reason.size() > kMostVoidReasonBytes) TAVORO_TRY(refuse_invoice_void(core::kTextTooLong));
  const std::string trimmed(trim_white_space(reason));
  if (trimmed.empty()) TAVORO_TRY(refuse_invoice_void(kGiveInvoiceVoidReason));
  if (invoice.status == InvoiceStatus::Void) TAVORO_TRY(refuse_invoice_void(kInvoiceAlreadyVoid));
  TAVORO_TRY(check_invoice_not_on_etims(books, invoice));
  if (invoice.credited > 0) TAVORO_TRY(refuse_invoice_void(kInvoicePartlyCredited));
  // Lists what may be voided instead of what may not, so any status other than draft or issued is
  // refused here as having payments. An issued invoice with 100 paid is refused too.
  const bool unpaid = invoice.status == InvoiceStatus::Draft ||
                      (invoice.status == InvoiceStatus::Issued && invoice.amount_paid == 0);
  if (!unpaid) TAVORO_TRY(refuse_invoice_void(kInvoiceHasPayments));
  // Both dates are YYYY-MM-DD text, so comparing the strings compares the days. For an invoice
  // issued 2024-02-01, 2024-01-31 is refused and the issue date itself is accepted.
  if (invoice.status != InvoiceStatus::Draft && void_date < invoice.issue_date) {
    TAVORO_TRY(refuse_invoice_void(kVoidBeforeIssue));
  }
  return trimmed;
}

// Posts the reversal but answers the original entry, whose lines take_back_invoice_stock needs
// with their original signs.
core::Result<JournalEntry> post_void_reversal(BooksContext& books, std::string_view entry_id,
                                              std::string_view date, std::string memo) {
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, std::string(date), std::move(memo)));
  TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return entry;
}

// The lines summed per account and dimensions, those that come to nothing left
// out, in account then dimensions order.
core::Result<std::vector<core::JournalLine>> net_stock_lines(
    std::span<const core::JournalLine> lines) {
  std::vector<core::JournalLine> netted;
  for (const core::JournalLine& line : lines) {
    const auto same = std::find_if(netted.begin(), netted.end(), [&](const core::JournalLine& n) {
      return n.account_id == line.account_id && n.dims == line.dims;
    });
    if (same == netted.end()) {
      // The merged line drops the memo and contact, since lines that differ only in those are
      // added together.
      netted.push_back({line.account_id, line.amount, std::nullopt, std::nullopt, line.dims});
    } else {
      // The sum is checked, so an amount out of range fails the void instead of wrapping.
      same->amount = TAVORO_TRY(core::add_amounts(same->amount, line.amount));
    }
  }
  // Zeros go only after all lines are summed: 600 and -600 on the same account and dimensions meet
  // at nothing and leave no line.
  std::erase_if(netted, [](const core::JournalLine& line) { return line.amount == 0; });
  std::stable_sort(netted.begin(), netted.end(),
                   [](const core::JournalLine& a, const core::JournalLine& b) {
                     // Ordered by account id, not by account code.
                     if (a.account_id != b.account_id) return a.account_id < b.account_id;
                     return core::dims_less(a.dims, b.dims);
                   });
  return netted;
}

// The cost side of an issued invoice: its stock comes back on the void date,
// its cost of sales is reversed, and what the returns are worth against that
// cost is posted as one entry (none when it nets to nothing).
core::Status take_back_invoice_stock(BooksContext& books, const Invoice& invoice,
                                     std::string_view date) {
  const std::string note = "Cancelled " + invoice.number;
  std::vector<core::JournalLine> lines =
      TAVORO_TRY(return_invoice_sale_stock(books, invoice.id, date, note));
  // Without a cost entry the query finds no row and the value holds no string, so the reversal is
  // skipped and only the returned stock is netted.
  const SqlValue cogs = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT cogs_entry_id FROM invoices WHERE id=? AND cogs_entry_id IS NOT NULL", {invoice.id}));
  if (const auto* cogs_id = std::get_if<std::string>(&cogs)) {
    const JournalEntry cost = TAVORO_TRY(post_void_reversal(books, *cogs_id, date, note));
    // The cost lines join with their original signs, cancelling the reversal just posted, so the
    // two entries together amount to what stock returned. With a cost of 600 and nothing returned,
    // the reversal takes 600 off cost of sales and the netted entry puts 600 back.
    lines.insert(lines.begin(), cost.draft.lines.begin(), cost.draft.lines.end());
  }
  std::vector<core::JournalLine> netted = TAVORO_TRY(net_stock_lines(lines));
  if (netted.empty()) return {};
  EntryDraft draft;
  draft.date = std::string(date);
  draft.memo = note;
  draft.source = core::EntrySource::Stock;
  // The netted entry is not a reversal of another entry; its source reference, the invoice number,
  // ties it to the invoice.
  draft.source_ref = invoice.number;
  draft.lines = std::move(netted);
  TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return {};
}

core::Status write_invoice_void(BooksContext& books, const Invoice& invoice,
                                const std::string& reason, std::string_view date) {
  if (invoice.status != InvoiceStatus::Draft) {
    // An invoice past draft must have a sale entry. Without one there is nothing to reverse, so
    // the void stops with a storage error.
    if (!invoice.entry_id) return std::unexpected(core::storage_error());
    // Claimed before anything is posted, so a refused claim stops the void ahead of the reversals.
    TAVORO_TRY(claim_invoice(books, invoice.id, kInvoiceVoidAction));
    TAVORO_TRY(post_void_reversal(books, *invoice.entry_id, date,
                                  "Void " + invoice.number + ": " + reason));
    TAVORO_TRY(take_back_invoice_stock(books, invoice, date));
  }
  // A rejected document a station reserved stays for the station to recover;
  // the others go with their claims.
  TAVORO_TRY(sql_execute(books.connection,
                         "DELETE FROM etims_station_claims WHERE reserved=0 AND doc_id IN "
                         "(SELECT id FROM etims_outbox WHERE invoice_id=? AND state='FAILED')",
                         {invoice.id}));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "DELETE FROM etims_outbox WHERE invoice_id=? AND state='FAILED' AND id NOT "
                  "IN (SELECT doc_id FROM etims_station_claims)",
                  {invoice.id}));
  // The entries are already posted by now. If the database refuses this update, the error ends the
  // body and the reversals are undone as well.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE invoices SET status='void',void_reason=? WHERE id=?",
                         {reason, invoice.id}));
  TAVORO_TRY(write_audit_log(books, kAuditInvoiceVoid,
                             core::Json{{"number", invoice.number}, {"reason", reason}}));
  return {};
}

core::Result<core::Json> void_invoice_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // The id and reason are required, so a null reason is refused while reading; the date may be
  // null or left out.
  const std::string invoice_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string reason = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const std::optional<std::string> date = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 2)));
  const Invoice invoice = TAVORO_TRY(void_invoice(
      books, invoice_id, reason, date ? std::optional<std::string_view>(*date) : std::nullopt));
  return serialize_invoice(invoice);
}

}  // namespace

core::Result<Invoice> void_invoice(BooksContext& books, std::string_view invoice_id,
                                   std::string_view reason,
                                   std::optional<std::string_view> void_date) {
  // A given date is written into the reversals: it must be a date before
  // anything is.
  std::optional<std::string> given_date;
  if (void_date) given_date = TAVORO_TRY(core::parse_iso_date(*void_date));
  std::optional<Invoice> voided;
  // The invoice is loaded inside the write, so the checks and the changes work from the same
  // state.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const Invoice invoice = TAVORO_TRY(get_invoice(inner, invoice_id));
    const std::string date = given_date.value_or(invoice.issue_date);
    const std::string trimmed = TAVORO_TRY(check_voidable(inner, invoice, reason, date));
    TAVORO_TRY(write_invoice_void(inner, invoice, trimmed, date));
    // Read again because the invoice loaded above still has its old status and no reason.
    voided = TAVORO_TRY(get_invoice(inner, invoice.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Filled whenever the body succeeds, and a failed write has already returned above, so there is
  // a value to move.
  return std::move(*voided);
}

BindingTable void_invoice_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"voidInvoice", void_invoice_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
