// Till returns: goods of a till sale taken back and the customer paid back at
// once. An ordinary sale is credited in the books there and then (a credit
// note, and its credit paid out); a fiscal sale queues a fiscal credit note
// for KRA and refunds against the receivable, the books' credit note
// following once KRA signs. When KRA refuses that credit note the refund
// would otherwise stand against a credit that never comes, so such a return
// shows as waiting and is settled here: the credit note sent again, or the
// refund reversed.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/pos_ops/returns/return_rules.hpp"
#include "db/pos_ops/till_rules.hpp"
#include "db/sales/credit_notes/credit_notes.hpp"
#include "db/sales/payments/customer_credit.hpp"
#include "db/tax/outbox/etims_queue.hpp"
#include "db/tax/outbox/etims_results.hpp"

namespace tavoro::db {
namespace {

// A return's audit trail has one action for each step it can go through. A manager's approval of
// the return itself is a separate kAuditPosOverride entry, while the two settlement actions carry
// the manager in their own detail.
const AuditAction kAuditPosReturn{"pos.return", kAuditOpen};
const AuditAction kAuditPosReturnResent{"pos.return_resent", kAuditOpen};
const AuditAction kAuditPosRefundReversed{"pos.refund_reversed", kAuditOpen};

// Both limits count bytes of the text as sent, before trimming, so padding counts towards them. A
// reason of 4,097 one-byte letters is refused even though it is otherwise fine.
constexpr std::size_t kMostReasonBytes = 4'096;
constexpr std::size_t kMostRefundReferenceBytes = 256;
constexpr std::string_view kTillReturnNotFound = "Till return not found";
constexpr std::string_view kFiscalReturnNeedsEtims =
    "This sale is on eTIMS: the return goes to KRA as a credit note";

// The fiscal credit note as the caller drafted it. ref becomes the credit note's own number. Of
// the payload, the details KRA wants beyond the books' figures are kept, while numbers, dates,
// quantities and amounts are overwritten in write_fiscal_return.
struct PosEtimsCredit {
  std::string ref;
  core::RawJson payload;
};

constexpr auto record_fields(core::RecordTag<PosEtimsCredit>) {
  using R = PosEtimsCredit;
  return core::fields(core::member<&R::ref, core::as_text>("ref"),
                      core::member<&R::payload, core::as_raw>("payload"));
}

// The caller chooses id, and it makes the request repeatable: pos_return_body answers a known id
// with the stored return. etims is required for a fiscal sale and not read for an ordinary one.
// manager is read only while a staff member is at the till.
struct PosReturnInput {
  std::string id;
  std::string session_id;
  std::string sale_id;
  std::string date;
  std::string reason;
  std::vector<PosReturnLine> lines;
  std::string refund_account_id;
  std::optional<std::string> refund_reference;
  std::optional<PosEtimsCredit> etims;
  std::optional<PinProof> manager;
};

constexpr auto record_fields(core::RecordTag<PosReturnInput>) {
  using R = PosReturnInput;
  return core::list_fields(
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::session_id, core::as_identifier>("sessionId"),
      core::member<&R::sale_id, core::as_identifier>("saleId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::reason, core::as_text>("reason"),
      core::member<&R::lines, core::as_list<core::as_record<PosReturnLine>>>("lines"),
      core::member<&R::refund_account_id, core::as_identifier>("refundAccountId"),
      core::member<&R::refund_reference, core::as_text>("refundReference"),
      core::member<&R::etims, core::as_record<PosEtimsCredit>>("etims"),
      core::member<&R::manager, core::as_record<PinProof>>("manager"));
}

enum class Settlement { Retry, Reverse };
// The words stand in the order of Settlement's values, and position is the only link between the
// two. Reordering one list without the other would turn a retry into a reversal.
constexpr std::array<std::string_view, 2> kSettlementWords = {"retry", "reverse"};

// date is used by Reverse alone, as the date of the reversing entry. Retry does not read it,
// because it posts nothing to the journal.
struct PosSettleReturnInput {
  std::string return_id;
  Settlement action = Settlement::Retry;
  std::optional<std::string> date;
  std::optional<PinProof> manager;
};

constexpr auto record_fields(core::RecordTag<PosSettleReturnInput>) {
  using R = PosSettleReturnInput;
  return core::list_fields(
      core::member<&R::return_id, core::as_identifier>("returnId"),
      core::member<&R::action, core::as_word<Settlement, kSettlementWords>>("action"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::manager, core::as_record<PinProof>>("manager"));
}

// Sets the mark that lets the sales ledger credit a till sale while the
// return's write runs, and puts back what it was.
class TillReturnMark {
 public:
  // The old value is kept rather than assumed false, so a mark set inside another one leaves the
  // outer one standing when it ends.
  explicit TillReturnMark(BooksContext& books)
      : session_(books.state<PosSession>()), before_(session_.till_return) {
    session_.till_return = true;
  }
  // Runs on every way out of the scope, including the early returns TAVORO_TRY makes on an error,
  // so a failed return does not leave the mark set for later calls.
  ~TillReturnMark() { session_.till_return = before_; }
  // A copy would put the old value back when it ended, while the first mark was still meant to
  // hold.
  TillReturnMark(const TillReturnMark&) = delete;
  TillReturnMark& operator=(const TillReturnMark&) = delete;

 private:
  // Declared ahead of before_ because before_ is initialised by reading through this reference,
  // and members are initialised in the order they are declared.
  PosSession& session_;
  bool before_;
};

// The manager's approval a refund needs while till PINs are on.
core::Result<std::optional<StaffPinRow>> refund_approval(BooksContext& books,
                                                         const ActingHand& hand,
                                                         const std::optional<PinProof>& proof) {
  // With no staff member at the till there is nobody to approve for, so the answer is an empty
  // approval and a proof sent along is not even looked at.
  if (!hand.staff_id) return std::optional<StaffPinRow>();
  // A missing proof gets its own error, not a plain refusal, so the caller can tell that the same
  // request will do once a manager's PIN is added.
  if (!proof) return std::unexpected(core::manager_pin_required());
  StaffPinRow manager = TAVORO_TRY(verify_manager_pin(books, *proof));
  return std::optional<StaffPinRow>(std::move(manager));
}

// What the two writers hand back for the pos_returns row. Exactly one of credit_note_id and
// etims_ref is set: the first by an ordinary return, the second by a fiscal one. Both set
// refund_entry_id.
struct WrittenRefund {
  std::optional<std::string> credit_note_id;
  std::optional<std::string> etims_ref;
  std::string refund_entry_id;
};

// Makes its own refusals first, then queues the credit note, then posts the refund. One flour of
// 1,160 with 16% VAT inside is queued as subtotal 1,000 and tax 160, and the entry moves 1,160
// from the refund account to receivables. It must run inside the caller's write transaction, since
// a failed posting has to take the queued document with it.
core::Result<WrittenRefund> write_fiscal_return(BooksContext& books, const PosReturnInput& input,
                                                const TillSale& sale, const std::string& reason,
                                                const std::vector<PosReturnAmount>& amounts,
                                                core::Amount subtotal, core::Amount tax,
                                                core::Amount total) {
  // refuse_till hands back an error, which TAVORO_TRY returns at once. The code below relies on
  // that when it dereferences input.etims and sale.etims_ref without looking again.
  if (!input.etims || !sale.etims_ref) TAVORO_TRY(refuse_till(kFiscalReturnNeedsEtims));
  // The credit note names the sale's number as its original, so the sale has to be completed at
  // KRA before anything can be credited against it.
  if (sale.etims_state != "COMPLETED") {
    TAVORO_TRY(refuse_till(
        "The sale is still waiting for KRA's signature. Try the return again in a moment"));
  }
  core::Json payload = input.etims->payload.value();
  if (!payload.is_object()) TAVORO_TRY(refuse_till("Send the eTIMS credit note details"));
  // These members replace whatever the caller put under the same names, so the document agrees
  // with the return being recorded. Other members the caller sent stay in the payload as they
  // came.
  payload["traderInvoiceNumber"] = input.etims->ref;
  payload["originalTraderInvoiceNumber"] = *sale.etims_ref;
  payload["date"] = input.date;
  payload["reason"] = reason;
  // Looked up after the top-level members are written. Until the iterator's last use below,
  // nothing more is added at that level; the loop changes only the elements inside.
  const auto lines = payload.find("lines");
  // The caller's elements are paired with amounts by position, so their number must match exactly
  // and each must be an object that can take members. One returned line with an empty list is
  // refused here.
  if (lines == payload.end() || !lines->is_array() || lines->size() != amounts.size() ||
      !std::ranges::all_of(*lines, [](const core::Json& one) { return one.is_object(); })) {
    TAVORO_TRY(refuse_till("Send KRA's details for each returned line"));
  }
  for (std::size_t k = 0; k < amounts.size(); ++k) {
    // invoice_line counts from zero and has passed check_return_lines, which refuses a line that
    // is not on the receipt, so it can index the sold lines directly.
    const InvoiceLineInput& sold = sale.invoice.lines[amounts[k].invoice_line];
    core::Json& element = (*lines)[k];
    if (sold.item_id) {
      element["itemId"] = *sold.item_id;
    } else {
      // A line sold without an item must not reach KRA under an item the caller happened to name.
      element.erase("itemId");
    }
    element["quantity"] = amounts[k].quantity;
    element["taxType"] = TAVORO_TRY(etims_tax_band(sold.tax_rate_bps, sold.tax_class));
    element["lineTotal"] = amounts[k].total;
    element["lineTax"] = amounts[k].vat;
    // lineTotal already has the discount taken off, so stating it again would count it twice. One
    // of three sodas at 100 with 10 off the line comes back at 97, and that 97 is the whole story
    // of the line.
    element["discount"] = 0;
  }
  const EtimsDoc queued = TAVORO_TRY(
      submit_etims_document(books, EtimsEnqueueInput{.kind = EtimsDocumentKind::CreditNote,
                                                     .invoice_id = sale.invoice.id,
                                                     .ref = input.etims->ref,
                                                     .original_ref = *sale.etims_ref,
                                                     .payload = core::RawJson(std::move(payload)),
                                                     .subtotal = subtotal,
                                                     .tax = tax}));

  // The sale was paid at the till, so paying the money back raises what the customer owes again.
  // The books' credit note is what later brings that balance down.
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  std::optional<std::string> memo;
  if (input.refund_reference) {
    // A reference of nothing but blanks leaves the memo unset instead of storing an empty one; "
    // drawer  " is stored as "drawer". An ordinary return does not use this reference, as its
    // refund carries the credit note's number.
    const std::string_view trimmed = trim_white_space(*input.refund_reference);
    if (!trimmed.empty()) memo = std::string(trimmed);
  }
  EntryDraft draft;
  draft.date = input.date;
  draft.memo = "Refund for " + sale.invoice.number + " \u2014 " + reason;
  draft.source = core::EntrySource::Payment;
  draft.source_ref = sale.invoice.number;
  // The two lines must cancel out: plus total on receivables, minus total on the account the money
  // leaves. The customer is named on the receivables line alone, since that is where a balance per
  // contact matters.
  draft.lines.push_back(core::JournalLine{.account_id = receivables.id,
                                          .amount = total,
                                          .memo = std::string("Till refund"),
                                          .contact_id = sale.invoice.contact_id,
                                          .dims = sale.invoice.dims});
  draft.lines.push_back(core::JournalLine{.account_id = input.refund_account_id,
                                          .amount = -total,
                                          .memo = memo,
                                          .contact_id = std::nullopt,
                                          .dims = sale.invoice.dims});
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return WrittenRefund{
      .credit_note_id = std::nullopt, .etims_ref = queued.ref, .refund_entry_id = entry.meta.id};
}

// Two steps whose order matters: the credit note gives the customer a credit, and the second step
// pays that credit out. The caller must hold a TillReturnMark, because create_credit_note refuses
// a till sale without it.
core::Result<WrittenRefund> write_ordinary_return(BooksContext& books, const PosReturnInput& input,
                                                  const TillSale& sale, const std::string& reason,
                                                  const std::vector<PosReturnAmount>& amounts,
                                                  core::Amount total) {
  CreditNoteInput note_input;
  note_input.invoice_id = sale.invoice.id;
  note_input.date = input.date;
  note_input.reason = reason;
  for (const PosReturnAmount& amount : amounts) {
    const InvoiceLineInput& sold = sale.invoice.lines[amount.invoice_line];
    CreditNoteLine line;
    line.invoice_line = amount.invoice_line;
    line.item_id = sold.item_id;
    line.description = sold.description;
    line.quantity = amount.quantity;
    line.unit_price = sold.unit_price;
    // A negative rate is raised to zero before the cast. Cast as it stands, -1 would wrap round to
    // 4,294,967,295 basis points.
    line.tax_rate_bps = static_cast<std::uint32_t>(std::max(0, sold.tax_rate_bps));
    // Only a line with an item has stock to go back to. Returning one of three flour sold takes
    // the stock from 17 to 18.
    if (sold.item_id) line.restock = true;
    note_input.lines.push_back(std::move(line));
  }
  const CreditNote note = TAVORO_TRY(create_credit_note(books, note_input));
  // The credit note works out its own total, and the refund below pays out the total of
  // check_return_lines. If they differed, the payout would leave credit over or take more than was
  // credited, so the whole return fails instead.
  if (note.total != total) return std::unexpected(core::storage_error());
  const JournalEntry entry = TAVORO_TRY(apply_customer_credit_amount(
      books, RefundCreditInput{.contact_id = sale.invoice.contact_id,
                               .money_account_id = input.refund_account_id,
                               .date = input.date,
                               .amount = total,
                               .reference = note.number}));
  return WrittenRefund{
      .credit_note_id = note.id, .etims_ref = std::nullopt, .refund_entry_id = entry.meta.id};
}

// Every check up to the manager's PIN only reads, and the writes follow. A fiscal return makes a
// few more refusals at the start of write_fiscal_return, still ahead of its first write. The
// return's own row comes after the refund because it stores the ids the refund produced.
core::Status record_till_return(BooksContext& books, const PosReturnInput& input) {
  // Called for its refusal alone; the session itself is not used. The session the sale was made in
  // is not compared with this one, so the return is recorded under the session named in the
  // request.
  TAVORO_TRY(get_open_till_session(books, input.session_id));
  TAVORO_TRY(core::check_text_length(input.reason.size(), kMostReasonBytes));
  const std::string reason(trim_white_space(input.reason));
  if (reason.empty()) TAVORO_TRY(refuse_till("Say why the goods came back"));
  const TillSale sale = TAVORO_TRY(read_till_sale(books, input.sale_id));
  // Both dates are year-month-day text, which sorts as the dates do: "2024-02-29" is less than
  // "2024-03-01". A return on the day of the sale passes.
  if (input.date < sale.invoice.issue_date) {
    TAVORO_TRY(refuse_till("A return cannot be dated before the sale"));
  }
  TAVORO_TRY(check_till_money_account(books, input.refund_account_id));
  if (input.refund_reference) {
    TAVORO_TRY(core::check_text_length(input.refund_reference->size(), kMostRefundReferenceBytes));
  }
  // Read once and used twice, to pick where earlier returns are counted from and which writer
  // runs. The two must agree, or a return could be counted from one set of records and written to
  // the other.
  const bool fiscal = TAVORO_TRY(till_sale_on_etims(books, sale.invoice));
  const ReturnedSoFar returned =
      TAVORO_TRY(returned_quantities(books, sale.id, sale.invoice, fiscal));
  const std::vector<PosReturnAmount> amounts =
      TAVORO_TRY(check_return_lines(sale.invoice.lines, returned, input.lines));
  // Net and VAT are summed apart because the queued fiscal document states them apart. add_amounts
  // can fail, so a sum that does not fit ends the return rather than wrapping.
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  for (const PosReturnAmount& amount : amounts) {
    subtotal = TAVORO_TRY(core::add_amounts(subtotal, amount.net));
    tax = TAVORO_TRY(core::add_amounts(tax, amount.vat));
  }
  const core::Amount total = TAVORO_TRY(core::add_amounts(subtotal, tax));
  // A request whose parts come to nothing would post a refund of zero, so it stops here.
  if (total < 1) TAVORO_TRY(refuse_till("Choose what is coming back"));

  const ActingHand hand = TAVORO_TRY(acting_hand(books));
  // Held in a named variable so that it lasts to the end of the function and covers the refund,
  // the row and the audit entries.
  const TillCashierScope named(books, hand);
  const std::optional<StaffPinRow> manager =
      TAVORO_TRY(refund_approval(books, hand, input.manager));
  // Set once the approval is in hand and held until the function ends, so that create_credit_note
  // accepts the till sale.
  const TillReturnMark mark(books);

  WrittenRefund written;
  if (fiscal) {
    written =
        TAVORO_TRY(write_fiscal_return(books, input, sale, reason, amounts, subtotal, tax, total));
  } else {
    written = TAVORO_TRY(write_ordinary_return(books, input, sale, reason, amounts, total));
  }
  // The priced parts are stored as they were at the time. get_till_return reads them back instead
  // of pricing again, so later returns of the same line do not alter this one.
  const std::string lines_json = TAVORO_TRY(compact_json_text(serialize_return_amounts(amounts)));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The bound values must follow the column order. Of credit_note_id and etims_ref one is null,
  // and that tells the two kinds of return apart afterwards. created_at is the clock's time,
  // whereas input.date dates the entries.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO pos_returns(id,session_id,sale_id,invoice_id,credit_note_id,etims_ref,"
      "refund_account_id,amount,refund_entry_id,reason,lines_json,cashier,created_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {input.id, input.session_id, sale.id, sale.invoice.id,
       sql_optional_text(written.credit_note_id), sql_optional_text(written.etims_ref),
       input.refund_account_id, total, written.refund_entry_id, reason, lines_json, hand.name,
       now}));
  TAVORO_TRY(write_audit_log(books, kAuditPosReturn,
                             core::Json{{"returnId", input.id},
                                        {"saleId", sale.id},
                                        {"invoice", sale.invoice.number},
                                        {"amount", total},
                                        {"reason", reason}}));
  // Without PINs there is no manager and so no override entry. With one, the return has two audit
  // entries: what was done, and who allowed it.
  if (manager) {
    TAVORO_TRY(write_audit_log(books, kAuditPosOverride,
                               core::Json{{"kind", "refund"},
                                          {"returnId", input.id},
                                          {"amount", total},
                                          {"managerId", manager->id},
                                          {"manager", manager->name}}));
  }
  return {};
}

core::Result<core::Json> pos_return_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const PosReturnInput input =
      TAVORO_TRY(core::read_checked_record<PosReturnInput>(argument_at(args, 0)));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    // The lookup shares the transaction with the write. A known id skips record_till_return
    // altogether, so a caller unsure whether its first try arrived can send it again without a
    // second refund. The repeat's other members are not compared: asking for two under the id of a
    // return of one answers the return of one.
    const bool recorded =
        TAVORO_TRY(till_row_exists(c, "SELECT 1 FROM pos_returns WHERE id=?", input.id));
    if (recorded) return {};
    return record_till_return(c, input);
  }));
  return get_till_return(books, input.id);
}

// Lists a sale's returns, oldest first. rowid settles the order of returns stored with the same
// clock text. A sale id nobody has used gives an empty list, not an error.
core::Result<core::Json> pos_returns_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const std::string sale_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT id FROM pos_returns WHERE sale_id=? ORDER BY created_at,rowid",
      {sale_id}));
  core::Json out = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    core::Json one = TAVORO_TRY(get_till_return(books, id));
    out.push_back(std::move(one));
  }
  return out;
}

// Settles a return in one of two ways. Retry puts KRA's document back in the queue and leaves the
// refund standing; Reverse undoes the refund's journal entry and leaves the document as it is.
core::Status settle_failed_return(BooksContext& books, const PosSettleReturnInput& input) {
  // The condition for a settleable return is part of the query, so a credit note still waiting and
  // a refund already reversed both come back as no row. That is also what stops a second reversal
  // of the same refund.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      std::string("SELECT r.etims_ref,r.invoice_id,r.refund_entry_id,r.amount FROM pos_returns r "
                  "WHERE r.id=? AND ") +
          std::string(failed_fiscal_return_sql()),
      {input.return_id}));
  // One missing row has two meanings, so a second lookup by id alone tells an unknown return from
  // one that is not open to settling.
  if (!row) {
    const bool exists =
        TAVORO_TRY(till_row_exists(books, "SELECT 1 FROM pos_returns WHERE id=?", input.return_id));
    if (!exists) TAVORO_TRY(refuse_till(kTillReturnNotFound));
    TAVORO_TRY(
        refuse_till("Only a return whose credit note KRA refused can be sent again or undone"));
  }
  const std::string_view etims_ref_text = TAVORO_TRY(row_str(*row, "etims_ref"));
  const std::string etims_ref(etims_ref_text);
  const std::string_view invoice_id_text = TAVORO_TRY(row_str(*row, "invoice_id"));
  const std::string invoice_id(invoice_id_text);
  const std::string_view refund_entry_id_text = TAVORO_TRY(row_str(*row, "refund_entry_id"));
  const std::string refund_entry_id(refund_entry_id_text);
  const std::int64_t amount = TAVORO_TRY(row_int(*row, "amount"));

  const ActingHand hand = TAVORO_TRY(acting_hand(books));
  const TillCashierScope named(books, hand);
  const std::optional<StaffPinRow> manager =
      TAVORO_TRY(refund_approval(books, hand, input.manager));
  // The document may be gone by now, and then the value holds no text. Only Retry minds that,
  // which is why the check sits in its branch and a reversal still works.
  const SqlValue document = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT id FROM etims_outbox WHERE kind='credit_note' AND ref=? AND invoice_id=?",
      {etims_ref, invoice_id}));

  core::Json detail = {{"returnId", input.return_id}, {"amount", amount}};
  if (input.action == Settlement::Retry) {
    const std::string* document_id = std::get_if<std::string>(&document);
    if (document_id == nullptr) {
      TAVORO_TRY(refuse_till("KRA's refused credit note was removed. Reverse the refund instead"));
    }
    // Only the state is patched, so the same number and payload go out again. The pos_returns row
    // is not touched: its state is read from the outbox each time, and the return stops showing as
    // refused.
    TAVORO_TRY(update_etims_doc(books, *document_id, core::Json{{"state", "pending_etims"}}));
    detail["etimsRef"] = etims_ref;
    if (manager) detail["managerId"] = manager->id;
    return write_audit_log(books, kAuditPosReturnResent, detail);
  }
  const JournalEntry reversal = TAVORO_TRY(reverse_entry(books, refund_entry_id, input.date));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The return's own row stays as it was, and this row beside it marks the refund as undone. After
  // it the sale counts nothing returned: with one of three flour taken back and reversed, three
  // can be returned again.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO pos_return_reversals(return_id,entry_id,reversed_by,"
                         "created_at) VALUES(?,?,?,?)",
                         {input.return_id, reversal.meta.id, hand.name, now}));
  detail["entryId"] = reversal.meta.id;
  if (manager) detail["managerId"] = manager->id;
  return write_audit_log(books, kAuditPosRefundReversed, detail);
}

core::Result<core::Json> pos_settle_return_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const PosSettleReturnInput input =
      TAVORO_TRY(core::read_checked_record<PosSettleReturnInput>(argument_at(args, 0)));
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& c) -> core::Status { return settle_failed_return(c, input); }));
  return get_till_return(books, input.return_id);
}

}  // namespace

// The one place that shapes a return for callers; posReturn, posReturns and posSettleReturn all
// answer through it. The fiscal state and the reversal are looked up at reading time, so the
// answer follows the outbox without the stored row being updated.
core::Result<core::Json> get_till_return(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.*,(SELECT o.state FROM etims_outbox o WHERE o.kind='credit_note' AND "
      "o.ref=r.etims_ref AND o.invoice_id=r.invoice_id ORDER BY o.seq LIMIT 1) AS etims_state,"
      "(SELECT v.entry_id FROM pos_return_reversals v WHERE v.return_id=r.id) AS reversal "
      "FROM pos_returns r WHERE r.id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kTillReturnNotFound));
  const std::int64_t amount = TAVORO_TRY(row_int(*row, "amount"));
  TAVORO_TRY(core::safe_amount(amount));
  const std::string_view lines_json = TAVORO_TRY(row_str(*row, "lines_json"));
  const std::vector<PosReturnAmount> lines = TAVORO_TRY(read_return_amounts(lines_json));
  const std::optional<std::string> etims_ref = TAVORO_TRY(row_text(*row, "etims_ref"));
  std::optional<std::string> etims_state = TAVORO_TRY(row_text(*row, "etims_state"));
  // A refused credit note may have been removed from the outbox since.
  if (etims_ref && !etims_state) etims_state = "FAILED";
  core::Json out = core::Json::object();
  out["id"] = TAVORO_TRY(row_str(*row, "id"));
  out["sessionId"] = TAVORO_TRY(row_str(*row, "session_id"));
  out["saleId"] = TAVORO_TRY(row_str(*row, "sale_id"));
  out["invoiceId"] = TAVORO_TRY(row_str(*row, "invoice_id"));
  const std::optional<std::string> credit_note = TAVORO_TRY(row_text(*row, "credit_note_id"));
  // Absent values go out as null, not left out. An ordinary return has null for both etimsRef and
  // etimsState, and refundReversalEntryId is null until a refund is reversed.
  out["creditNoteId"] = core::optional_json(credit_note);
  out["etimsRef"] = core::optional_json(etims_ref);
  out["refundAccountId"] = TAVORO_TRY(row_str(*row, "refund_account_id"));
  out["amount"] = amount;
  out["refundEntryId"] = TAVORO_TRY(row_str(*row, "refund_entry_id"));
  out["reason"] = TAVORO_TRY(row_str(*row, "reason"));
  out["lines"] = serialize_return_amounts(lines);
  out["cashier"] = TAVORO_TRY(row_str(*row, "cashier"));
  out["createdAt"] = TAVORO_TRY(row_str(*row, "created_at"));
  out["etimsState"] = core::optional_json(etims_state);
  const std::optional<std::string> reversal = TAVORO_TRY(row_text(*row, "reversal"));
  out["refundReversalEntryId"] = core::optional_json(reversal);
  return out;
}

BindingTable till_return_bindings() {
  // Static, so the array outlives the call whatever the returned table keeps of it.
  static constexpr MethodBinding kBindings[] = {
      {"posReturnPreview", pos_return_preview_body},
      {"posReturn", pos_return_body},
      {"posReturns", pos_returns_body},
      {"posSettleReturn", pos_settle_return_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
