/*
 * Suggests which open invoices each waiting money-in line may pay, and settles one line against
 * one invoice. Suggesting loads the open invoices, prepares their texts once, scores each line
 * against all of them and sorts the candidates line by line. Settling does its checks, the claim,
 * the payment, the line update and the match in that order inside one write, each step ending the
 * write with an error if it fails. Two command wrappers turn JSON arguments and results to and
 * from these functions.
 */
#include "db/bank/matching/invoice_matches.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/bank/matching/document_match.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/rules/statement_line.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/payments/invoice_payments.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<MatchStatementLineInput>) {
  using R = MatchStatementLineInput;
  // settleShortfallAsFee maps to an optional member, so a caller may leave it out; both ids are
  // required.
  return core::fields(
      core::member<&R::line_id, core::as_identifier>("lineId"),
      core::member<&R::invoice_id, core::as_identifier>("invoiceId"),
      core::member<&R::settle_shortfall_as_fee, core::as_bool>("settleShortfallAsFee"));
}

namespace {

// Owns the strings that the prepared documents view while suggestions are made.
struct OpenInvoice {
  Invoice invoice;
  std::optional<std::string> phone;
};

// The invoice list's open invoices (newest issue date first, then number
// descending) within the actor's branch scope, each with its customer's phone.
core::Result<std::vector<OpenInvoice>> open_invoices_to_match(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  const auto rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT * FROM invoices WHERE status IN ('issued','partially_paid') "
                     "ORDER BY issue_date DESC,number DESC"));
  std::vector<OpenInvoice> open;
  for (const RowMap& row : rows) {
    Invoice invoice = TAVORO_TRY(read_invoice_row(row, today));
    // Skipping comes before the contact lookup, so a missing customer on an invoice that is
    // settled or out of scope does not fail the list.
    if (invoice.outstanding <= 0 || !branch_in_scope(books, invoice.dims.branch)) continue;
    const Contact contact = TAVORO_TRY(get_contact(books, invoice.contact_id));
    open.push_back(OpenInvoice{std::move(invoice), contact.phone});
  }
  return open;
}

// Lines no open invoice can take are left out here: too large for any of them,
// or dated before the oldest.
constexpr std::string_view kMoneyInLinesSql =
    "SELECT * FROM statement_lines WHERE status='new' AND amount>0 AND amount<=(SELECT "
    "MAX(total-amount_paid-credited) FROM invoices WHERE status IN ('issued','partially_paid')) "
    "AND date>=(SELECT MIN(issue_date) FROM invoices WHERE status IN ('issued','partially_paid')) "
    "ORDER BY date,rowid";

// Always an error. Wrapped in TAVORO_TRY, it makes the calling body return at that point.
core::Status refuse_settlement(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The shortfall booked as a bank fee: only when asked, and only for a line
// short of what is owed by at most 1%.
core::Result<core::Amount> settlement_fee(bool asked, core::Amount line_amount,
                                          core::Amount outstanding) {
  // A line that covers the debt has no shortfall, and one above it must not produce a negative
  // fee.
  if (!asked || line_amount >= outstanding) return core::Amount{0};
  // Owed 10,000, a line of 9,900 gives 990,000 on both sides and passes with a fee of 100; 9,899
  // gives 989,900 and gets none. A larger shortfall is not refused: the zero fee leaves it a part
  // payment. The 128-bit products cannot overflow.
  if (static_cast<__int128>(line_amount) * 100 < static_cast<__int128>(outstanding) * 99) {
    return core::Amount{0};
  }
  return core::safe_amount(outstanding - line_amount);
}

// There is no fee flag here: a line short by a fee shows as exact and partial both false, with
// "fee" among the reasons.
core::Json invoice_match_json(const InvoiceMatch& match) {
  core::Json json = core::Json::object();
  json["lineId"] = match.line_id;
  json["invoiceId"] = match.invoice_id;
  json["invoiceNumber"] = match.invoice_number;
  json["customerName"] = match.customer_name;
  json["outstanding"] = match.outstanding;
  json["exact"] = match.exact;
  json["partial"] = match.partial;
  json["score"] = match.score;
  json["reasons"] = match.reasons;
  return json;
}

core::Result<core::Json> suggest_invoice_matches_command(BooksContext& books, std::string_view,
                                                         std::span<const core::Json>) {
  const std::vector<InvoiceMatch> matches = TAVORO_TRY(suggest_invoice_matches(books));
  core::Json list = core::Json::array();
  for (const InvoiceMatch& match : matches) list.push_back(invoice_match_json(match));
  return list;
}

core::Result<core::Json> match_statement_line_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  // The record's shape is checked before the permission, so malformed input gets the field error
  // whoever sends it.
  const auto input =
      TAVORO_TRY(core::read_checked_record<MatchStatementLineInput>(argument_at(args, 0)));
  // The line is a bank line as much as a payment: it takes the bank's grant too.
  TAVORO_TRY(require_hr_permission(books, "money.edit"));
  const Invoice invoice = TAVORO_TRY(match_statement_line(books, input));
  return serialize_invoice(invoice);
}

}  // namespace

core::Result<std::vector<InvoiceMatch>> suggest_invoice_matches(BooksContext& books) {
  const std::vector<OpenInvoice> open = TAVORO_TRY(open_invoices_to_match(books));
  std::vector<InvoiceMatch> matches;
  // With nothing open, the lines need not be read at all.
  if (open.empty()) return matches;
  // Prepared once `open` is complete: the facts point into its strings.
  std::vector<PreparedDocument> documents;
  documents.reserve(open.size());
  // `item` must stay a reference: the facts view its strings, and a copy would be gone after each
  // pass.
  for (const OpenInvoice& item : open) {
    const Invoice& invoice = item.invoice;
    // The values follow the member order of DocumentFacts, with the issue date as first_date.
    // documents[i] belongs to open[i], which the scoring loop relies on.
    documents.push_back(
        prepare_document(DocumentFacts{invoice.customer_name, invoice.number, item.phone,
                                       invoice.issue_date, invoice.due_date, invoice.outstanding}));
  }
  // The query's limits are taken over open invoices of every branch, while `open` holds those in
  // the actor's scope. It is therefore a coarse filter, and scoring still checks each pair's
  // amount and date.
  const auto lines = TAVORO_TRY(query_all_rows(books.connection, kMoneyInLinesSql));
  for (const RowMap& row : lines) {
    const StoredStatementLine line = TAVORO_TRY(read_statement_line_row(row));
    // The prepared facts view the strings of `line`, so both live for the same pass.
    const PreparedLine facts = prepare_line(
        LineFacts{line.date, line.description, line.counterparty, line.reference, line.amount});
    // The pointer gives the sort the due date, which InvoiceMatch does not carry. It stays valid
    // because `open` no longer changes.
    std::vector<std::pair<InvoiceMatch, const Invoice*>> candidates;
    for (std::size_t i = 0; i < open.size(); ++i) {
      const Invoice& invoice = open[i].invoice;
      // An error from a single pair, such as an over-long description, ends the whole list; a
      // nullopt just skips the pair.
      const std::optional<DocumentScore> scored =
          TAVORO_TRY(score_document_match(facts, documents[i]));
      if (!scored) continue;
      candidates.emplace_back(
          InvoiceMatch{line.id, invoice.id, invoice.number, invoice.customer_name,
                       invoice.outstanding, scored->exact, scored->partial, scored->score,
                       scored->reasons},
          &invoice);
    }
    // Sorted within one line, so the lines keep their date order. Scores are whole hundredths
    // divided by 100, so equal scores are identical doubles and the comparison is exact. Being
    // stable, the sort leaves pairs equal in score and due date in invoice list order.
    std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) {
      if (a.first.score != b.first.score) return a.first.score > b.first.score;
      return a.second->due_date < b.second->due_date;
    });
    for (auto& candidate : candidates) matches.push_back(std::move(candidate.first));
  }
  return matches;
}

core::Result<Invoice> match_statement_line(BooksContext& books,
                                           const MatchStatementLineInput& input) {
  // The body can return only a status, so the paid invoice is handed out through this variable.
  std::optional<Invoice> paid;
  // Every check reads inside the write, so a line another call settled a moment
  // ago is seen as dealt with.
  const auto body = [&](BooksContext& inner) -> core::Status {
    const StoredStatementLine line = TAVORO_TRY(get_statement_line(inner, input.line_id));
    if (line.status != StatementLineStatus::New) {
      TAVORO_TRY(refuse_settlement("This line has already been dealt with"));
    }
    if (line.amount <= 0) TAVORO_TRY(refuse_settlement("Only money-in lines can pay an invoice"));
    // Asked before the invoice is read, so a line in a locked period gets that answer even when
    // the invoice id is wrong.
    TAVORO_TRY(check_posting_allowed(inner, line.money_account_id, line.date));
    const Invoice invoice = TAVORO_TRY(get_invoice(inner, input.invoice_id));
    if (invoice.status != InvoiceStatus::Issued && invoice.status != InvoiceStatus::PartiallyPaid) {
      TAVORO_TRY(refuse_settlement("This invoice is already paid, a draft or cancelled"));
    }
    // Measured against what is owed now, read inside this write, not against the figure shown with
    // a suggestion.
    const core::Amount fee = TAVORO_TRY(settlement_fee(
        input.settle_shortfall_as_fee.value_or(false), line.amount, invoice.outstanding));
    // Two devices settling one line each make a payment; the claim on the line
    // lets sync rule one of them out.
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::StatementLine, line.id));
    TAVORO_TRY(claim_documents(inner, {key}, "match", core::Json{{"lineId", line.id}}));
    const Account receivables = TAVORO_TRY(account_for_role(inner, core::AccountRole::Receivables));
    // The invoice is credited with line and fee together: 9,950 from the bank plus a fee of 50
    // clears 10,000. The sum is made in the wider type and then checked by safe_amount.
    const core::Amount received = TAVORO_TRY(core::safe_amount(core::Wide{line.amount} + fee));
    const InvoicePaymentInput payment{line.date, line.money_account_id, received, line.reference,
                                      std::nullopt};
    RecordedPayment recorded = TAVORO_TRY(record_invoice_payment(inner, invoice, payment, fee));
    // Needs the payment's entry id, so it follows the recording. Receivables and 'user' replace
    // whatever account suggestion the line had.
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE statement_lines SET status='posted',entry_id=?,"
                           "suggested_account_id=?,suggestion_source='user' WHERE id=?",
                           {recorded.entry.meta.id, receivables.id, line.id}));
    TAVORO_TRY(match_line_to_entry(inner, line.id, recorded.entry.meta.id, "match"));
    paid = std::move(recorded.invoice);
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // The body sets `paid` on its one successful way out, so it holds a value once the write has
  // succeeded.
  return std::move(*paid);
}

BindingTable invoice_match_bindings() {
  // Static, so the array still exists after the return for a table that refers to it.
  static constexpr MethodBinding kBindings[] = {
      {"suggestInvoiceMatches", suggest_invoice_matches_command},
      {"matchStatementLine", match_statement_line_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
