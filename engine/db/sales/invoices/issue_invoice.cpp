/*
 * Turns a stored draft into an issued invoice inside one write transaction. The command reads the
 * id and options, issue_invoice loads and checks the draft and marks its lines, and
 * set_invoice_issued posts the entry, updates the row and then moves the stock. An error from any
 * of these steps leaves through the transaction body, so the earlier steps are undone with it.
 */
#include "db/sales/invoices/issue_invoice.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/sales/invoices/post_invoice.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<IssueInvoiceOptions>) {
  using R = IssueInvoiceOptions;
  return core::list_fields(core::member<&R::confirm_oversell, core::as_bool>(
                               "confirmOversell", core::Presence::Optional),
                           core::member<&R::note, core::as_text>("note"));
}

namespace {

// The draft as the posting takes it: its stored lines already carry their
// resolved dimensions and its totals were computed when it was saved.
PreparedInvoice prepared_from_draft(const Invoice& draft) {
  // Copies the stored totals instead of working them out again, so the posted amounts are those
  // the draft was saved with.
  PreparedInvoice prepared;
  prepared.dims = draft.dims;
  prepared.lines = draft.lines;
  prepared.totals = DocumentTotals{draft.subtotal, draft.tax, draft.total};
  prepared.contact_id = draft.contact_id;
  prepared.customer_name = draft.customer_name;
  prepared.issue_date = draft.issue_date;
  prepared.due_date = draft.due_date;
  prepared.notes = draft.notes;
  prepared.sales_rep_id = draft.sales_rep_id;
  prepared.external_ref = draft.external_ref;
  return prepared;
}

core::Result<core::Json> issue_invoice_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const IssueInvoiceOptions options = TAVORO_TRY(read_issue_invoice_options(argument_at(args, 1)));
  const Invoice invoice = TAVORO_TRY(issue_invoice(books, id, options));
  return serialize_invoice(invoice);
}

}  // namespace

core::Result<IssueInvoiceOptions> read_issue_invoice_options(const core::Json& argument) {
  if (argument.is_null()) return IssueInvoiceOptions{};
  return core::read_checked_value<read_whole_record<IssueInvoiceOptions>>(argument);
}

core::Result<Invoice> issue_invoice(BooksContext& books, std::string_view invoice_id,
                                    const IssueInvoiceOptions& options) {
  // The body can return only a status, so the invoice is handed out through this variable.
  std::optional<Invoice> issued;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Loaded inside the write, so the status check and the later update look at the same state.
    Invoice draft = TAVORO_TRY(get_invoice(inner, invoice_id));
    if (draft.status != InvoiceStatus::Draft) {
      return std::unexpected(core::invalid_input(kInvoiceNotDraftToIssue));
    }
    // The length is checked in bytes, and even when the note will go unused because nothing is
    // confirmed.
    if (options.note) {
      TAVORO_TRY(core::check_text_length(options.note->size(), kMostIssueNoteBytes));
    }
    // The stock step reads each line's confirmation; a refusal there rolls
    // these marks back with everything else.
    if (options.confirm_oversell) {
      for (InvoiceLineInput& line : draft.lines) {
        line.confirm_oversell = true;
        if (options.note) line.stock_override_note = options.note;
      }
    }
    // Only a confirmation alters the lines, so it doubles as the sign that they must be stored
    // again.
    issued = TAVORO_TRY(set_invoice_issued(inner, draft, options.confirm_oversell));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // A successful write means the body ran to its end and filled the variable.
  return std::move(*issued);
}

core::Result<Invoice> set_invoice_issued(BooksContext& books, const Invoice& draft,
                                         bool lines_changed) {
  if (lines_changed) {
    const std::string lines = TAVORO_TRY(compact_json_text(invoice_lines_json(draft.lines)));
    TAVORO_TRY(sql_execute(books.connection, "UPDATE invoices SET lines_json=? WHERE id=?",
                           {lines, draft.id}));
  }
  // The entry comes first because its id is stamped on the invoice row below.
  const JournalEntry entry =
      TAVORO_TRY(post_invoice(books, draft.number, prepared_from_draft(draft)));
  const std::string issued_at = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE invoices SET status='issued',entry_id=?,issued_at=? "
                         "WHERE id=? AND status='draft'",
                         {entry.meta.id, issued_at, draft.id}));
  // Takes the lines from memory, confirmation marks included. An unconfirmed oversell is refused
  // only here, after the entry and the status are written, so this function depends on the
  // caller's transaction.
  TAVORO_TRY(post_invoice_stock(books, draft.id, draft.number, draft.issue_date, draft.lines));
  // Read again because the draft in memory still has its old status and lacks what the steps above
  // stored.
  return get_invoice(books, draft.id);
}

BindingTable issue_invoice_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"issueInvoice", issue_invoice_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
