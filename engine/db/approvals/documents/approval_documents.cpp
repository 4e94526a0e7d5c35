// The documents approvals keeps of its own while they wait: held journals,
// credit-note requests and stock-adjustment requests. Each is stored as asked
// and never edited; what its final approval produced is a row of its own under
// the decision's sync claim, and rows whose claim lost are ignored.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/approvals/documents/held_draft_facts.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditApprovalCreditNoteIssued{"approval.credit_note_issued", kAuditOpen};
const AuditAction kAuditApprovalStockAdjustmentRecorded{"approval.stock_adjustment_recorded",
                                                        kAuditOpen};
const AuditAction kAuditApprovalRequestDiscarded{"approval.request_discarded", kAuditOpen};

constexpr std::string_view kCreditNoteNotFound = "Credit note not found";
constexpr std::string_view kStockAdjustmentNotFound = "Stock adjustment not found";
// This is 2^53 - 1, the end of the range in which a double holds every integer exactly. Amounts
// are integers here, but a JSON reader that keeps numbers as doubles would round larger ones.
constexpr core::Amount kMaxSafeAmount = 9'007'199'254'740'991;

// The text as a JSON string: quotation mark and backslash escaped, the short
// escapes for \b \t \n \f \r, \u00xx for other control characters, the rest
// unchanged.
std::string json_string_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // the test for control characters below; as unsigned they are 0x80 or more and are copied
    // through as they are.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Both ends of the range are allowed, and negative amounts pass as well as positive ones. The
// value comes back unchanged or as an error, and is never clamped.
core::Result<core::Amount> safe_amount(std::int64_t value) {
  if (value < -kMaxSafeAmount || value > kMaxSafeAmount) {
    return std::unexpected(core::invalid_amount("Amount is outside the safe range"));
  }
  return value;
}

}  // namespace

// ---- held journals -------------------------------------------------------------

core::Result<std::optional<HeldJournal>> load_held_journal(BooksContext& books,
                                                           std::string_view id) {
  // An unknown id is an empty result here, not an error, so the caller chooses what to report. A
  // discarded journal is still returned, with its flag set.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id,requester_id,draft_json,branch_id,discarded_at FROM approval_journals WHERE id=?",
      {std::string(id)}));
  if (!row) return std::nullopt;
  HeldJournal journal;
  journal.id = TAVORO_TRY(approval_row_string(*row, "id"));
  journal.requester_id = TAVORO_TRY(approval_row_string(*row, "requester_id"));
  journal.draft_json = TAVORO_TRY(approval_row_string(*row, "draft_json"));
  journal.branch_id = TAVORO_TRY(row_text(*row, "branch_id"));
  journal.discarded = TAVORO_TRY(approval_row_has(*row, "discarded_at"));
  return journal;
}

core::Result<std::optional<std::string>> find_journal_posting(BooksContext& books,
                                                              std::string_view id) {
  // A posting whose claim has no row in doc_claims counts as pending. A won claim sorts before a
  // pending one whatever their age, and row order settles the rest: with row 4 pending and row 9
  // won, row 9 is returned; with both pending, row 4.
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT r.id FROM approval_journal_postings r WHERE r.doc_id=? AND " +
                          std::string(kClaimNotLost) +
                          " ORDER BY COALESCE((SELECT c.standing FROM doc_claims c WHERE "
                          "c.id=r.claim_id),'pending')='won' DESC,r.rowid LIMIT 1",
                      {std::string(id)}));
  if (!row) return std::nullopt;
  const std::string entry_id = TAVORO_TRY(approval_row_string(*row, "id"));
  return entry_id;
}

core::Status record_journal_posting(BooksContext& books, std::string_view journal_id,
                                    std::string_view entry_id) {
  // The posting's own id is the ledger entry's id, which is how find_journal_posting can return
  // the entry from this table alone. The row carries the claim of the write in progress, so this
  // belongs in the same write that posts the entry; if that claim is later lost, the row stops
  // counting without being deleted.
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO approval_journal_postings(id,doc_id,claim_id) VALUES(?,?,?)",
                         {std::string(entry_id), std::string(journal_id), claim}));
  return {};
}

namespace {

// The held journal as its kind's describe shows it: what the draft stored for it
// debits, its fingerprint, and open while neither posted nor discarded.
// `document` comes with its requester, branch and openness; the draft's text is
// read where it lies, a whole inbox's drafts being read at once.
core::Result<ApprovalDocument> held_draft_document(std::string_view draft_text,
                                                   ApprovalDocument document) {
  HeldDraftFacts facts = TAVORO_TRY(read_draft_facts(draft_text));
  // Each line goes in as account, amount and contact, in the draft's order, so the same lines in
  // another order give another fingerprint. The strings are moved out of facts, which must not be
  // read for its lines after this loop.
  core::Json lines = core::Json::array();
  core::Amount debits = 0;
  for (HeldDraftLine& line : facts.lines) {
    lines.push_back(core::Json::array(
        {std::move(line.account_id), core::Json(line.amount), std::move(line.contact_id)}));
    // Only positive amounts are debits; credits count in the fingerprint but not in the total.
    // Lines of 700, 300 and -1000 give 1000. The sign is tested first, so a credit never reaches
    // the addition, and a sum too large for the integer is an error instead of wrapping round.
    if (line.amount > 0 && __builtin_add_overflow(debits, line.amount, &debits)) {
      return std::unexpected(core::invalid_amount("Amount is outside the safe range"));
    }
  }
  // A sum can fit the integer and still lie beyond the safe range, so it is checked once more as a
  // whole.
  document.amount = TAVORO_TRY(safe_amount(debits));
  // The values are told apart by position alone: date, source, source reference, reversed entry,
  // then the lines. Adding, dropping or reordering one changes the fingerprint of every draft,
  // including those already waiting. Requester and branch are not part of it.
  core::Json fingerprint =
      core::Json::array({std::move(facts.date), std::move(facts.source),
                         std::move(facts.source_ref), std::move(facts.reverses_id)});
  fingerprint.push_back(std::move(lines));
  document.fingerprint = TAVORO_TRY(json_fingerprint(fingerprint));
  return document;
}

// The path for a single journal. The listing below fills the same three fields from its own
// columns, and both end in held_draft_document, so a journal shows the same amount and fingerprint
// whichever way it is read. A change to how openness is judged has to be made in both.
core::Result<ApprovalDocument> held_journal_document(const HeldJournal& journal, bool posted) {
  ApprovalDocument document;
  document.requester_id = journal.requester_id;
  document.branch_id = journal.branch_id;
  document.open = !posted && !journal.discarded;
  return held_draft_document(journal.draft_json, std::move(document));
}

// One row of the held journals' listing, in its columns' order.
core::Result<ApprovalDocument> listed_held_journal(const ColumnRow& row) {
  // Read for its check alone; the caller keys the document by this id. The numbers here and below
  // are positions in the SELECT of describe_live_held_journals, so a column added or moved there
  // has to be followed here.
  TAVORO_TRY(row.text(0));
  const std::string_view requester_id = TAVORO_TRY(row.text(1));
  const std::string_view draft_json = TAVORO_TRY(row.text(2));
  ApprovalDocument document;
  document.requester_id = std::string(requester_id);
  const std::optional<std::string_view> branch = TAVORO_TRY(row.optional_text(3));
  if (branch) document.branch_id = std::string(*branch);
  const std::optional<std::string_view> discarded = TAVORO_TRY(row.optional_text(4));
  const std::int64_t posted = TAVORO_TRY(row.integer(5));
  // Only the presence of the discard time matters, not its value. The posted column is the result
  // of an EXISTS, so it is 0 or 1 and never null.
  document.open = posted == 0 && !discarded.has_value();
  return held_draft_document(draft_json, std::move(document));
}

}  // namespace

core::Result<ApprovalDocument> describe_journal_for_approval(BooksContext& books,
                                                             std::string_view id) {
  // A missing draft is refused here as invalid input. The posting is looked up afterwards, and one
  // under a lost claim does not count, so a journal whose only posting lost its claim is open
  // again.
  const std::optional<HeldJournal> journal = TAVORO_TRY(load_held_journal(books, id));
  if (!journal) return std::unexpected(core::invalid_input("Journal draft not found"));
  const std::optional<std::string> posting = TAVORO_TRY(find_journal_posting(books, id));
  return held_journal_document(*journal, posting.has_value());
}

core::Result<HeldJournalDocuments> describe_live_held_journals(BooksContext& books) {
  HeldJournalDocuments documents;
  // One statement answers for all journals, with the posting test as a column, where describing
  // them one by one would take two queries each. Journals whose submission was withdrawn are left
  // out; posted or discarded ones still appear if their submission stands, marked as not open.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT j.id,j.requester_id,j.draft_json,j.branch_id,j.discarded_at,EXISTS(SELECT 1 FROM "
      "approval_journal_postings r WHERE r.doc_id=j.id AND " +
          std::string(kClaimNotLost) +
          ") FROM approval_journals j WHERE j.id IN (SELECT doc_id FROM approval_submissions "
          "WHERE doc_kind='journal' AND withdrawn=0)",
      {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        // The result is stored as it comes, error included, so a draft that cannot be read spoils
        // its own entry and the others are still listed. Only an id that cannot be read ends the
        // whole listing.
        documents.emplace(std::string(id), listed_held_journal(row));
        return RowFlow::Continue;
      }));
  return documents;
}

core::Result<core::Json> store_held_journal(BooksContext& books, const core::Json& draft_json,
                                            core::Amount debit_total) {
  // The row and its submission are separate statements and no transaction is opened here, so the
  // caller's write has to hold both, or a failed submission could leave a draft nobody is asked to
  // approve. The amount submitted is the caller's debit_total, not one read back from the draft,
  // and no branch is stored or submitted.
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string requester = current_actor(books).id;
  std::string text = TAVORO_TRY(compact_json_text(draft_json));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO approval_journals(id,requester_id,draft_json) VALUES(?,?,?)",
                         {id, requester, std::move(text)}));
  const ApprovalState state =
      TAVORO_TRY(submit_document_for_approval(books, "journal", id, debit_total, std::nullopt));
  return approval_request_reply(id, state);
}

// Read straight from the request events, whose domain sits above this one; an
// event under a lost claim names nothing.
core::Result<bool> entry_of_request(BooksContext& books, std::string_view entry_id) {
  // The LEFT JOIN keeps events whose claim has no row yet, which count as pending; an inner join
  // would drop them. A fulfil event lists several entries and a pay event names one: with entryIds
  // of e1 and e2, asking for e2 is true. A path missing from the event's data matches nothing.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 AS found FROM request_events e LEFT JOIN doc_claims c ON c.id=e.claim_id WHERE "
      "COALESCE(c.standing,'pending')<>'lost' AND ((e.kind='fulfil' AND EXISTS(SELECT 1 FROM "
      "json_each(e.data_json,'$.fulfilment.entryIds') j WHERE j.value=?1)) OR (e.kind='pay' AND "
      "json_extract(e.data_json,'$.entryId')=?1)) LIMIT 1",
      {std::string(entry_id)}));
  return row.has_value();
}

// ---- credit-note requests ------------------------------------------------------

core::Result<std::optional<std::string>> credit_note_request_result(BooksContext& books,
                                                                    std::string_view id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT r.result_id FROM credit_note_request_results r WHERE r.doc_id=? AND " +
                       std::string(kClaimNotLost) + " ORDER BY r.rowid LIMIT 1",
                   {std::string(id)}));
  // No row and a result that is not text both come out as none, so callers see either an issued
  // credit note's id or nothing.
  if (const auto* text = std::get_if<std::string>(&found)) return *text;
  return std::nullopt;
}

core::Result<StoredCreditNoteRequest> load_credit_note_request(BooksContext& books,
                                                               std::string_view id) {
  // The join makes the invoice part of the lookup: a request whose invoice is not in the book is
  // reported as not found, just as an unknown id is. describe_credit_note_request joins in the
  // same way, so the two agree on which requests exist.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.id,r.invoice_id,r.fiscal,r.input_json,r.discarded_at FROM credit_note_requests r "
      "JOIN invoices i ON i.id=r.invoice_id WHERE r.id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kCreditNoteNotFound));
  StoredCreditNoteRequest request;
  request.id = TAVORO_TRY(approval_row_string(*row, "id"));
  request.invoice_id = TAVORO_TRY(approval_row_string(*row, "invoice_id"));
  const std::int64_t fiscal = TAVORO_TRY(row_int(*row, "fiscal"));
  request.fiscal = fiscal != 0;
  request.input_json = TAVORO_TRY(approval_row_string(*row, "input_json"));
  request.discarded = TAVORO_TRY(approval_row_has(*row, "discarded_at"));
  return request;
}

core::Result<ApprovalDocument> describe_credit_note_request(BooksContext& books,
                                                            std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.fiscal,r.input_json,r.total,r.branch_id,r.requester_id,r.discarded_at FROM "
      "credit_note_requests r JOIN invoices i ON i.id=r.invoice_id WHERE r.id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kCreditNoteNotFound));
  ApprovalDocument document;
  const bool discarded = TAVORO_TRY(approval_row_has(*row, "discarded_at"));
  if (!discarded) {
    const std::optional<std::string> result = TAVORO_TRY(credit_note_request_result(books, id));
    document.open = !result;
  }
  // The total is the one stored with the request, not worked out again from its input, so later
  // changes to the invoice do not move the amount being approved.
  const std::int64_t total = TAVORO_TRY(row_int(*row, "total"));
  document.amount = TAVORO_TRY(safe_amount(total));
  document.branch_id = TAVORO_TRY(row_text(*row, "branch_id"));
  document.requester_id = TAVORO_TRY(approval_row_string(*row, "requester_id"));
  const std::int64_t fiscal = TAVORO_TRY(row_int(*row, "fiscal"));
  const std::string input = TAVORO_TRY(approval_row_string(*row, "input_json"));
  // The stored input goes in as one escaped string, not as nested JSON: fiscal 1 with input
  // {"a":1} hashes [1,"{\"a\":1}"]. Being the exact stored text, it gives another fingerprint for
  // a mere difference in spacing or key order. Total and branch are not covered.
  document.fingerprint =
      sha256_hex("[" + std::to_string(fiscal) + "," + json_string_text(input) + "]");
  return document;
}

core::Status record_credit_note_request_result(BooksContext& books, std::string_view id,
                                               std::string_view result_id) {
  // The result row gets an id of its own and names the credit note in result_id, unlike a journal
  // posting, whose id is the entry itself. From this row on the request is no longer open, unless
  // its claim is lost.
  const std::string row_id = TAVORO_TRY(new_id(books));
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO credit_note_request_results(id,doc_id,result_id,claim_id) VALUES(?,?,?,?)",
      {row_id, std::string(id), std::string(result_id), claim}));
  core::Json detail = core::Json::object();
  detail["id"] = id;
  detail["resultId"] = result_id;
  return write_audit_log(books, kAuditApprovalCreditNoteIssued, detail);
}

core::Result<core::Json> store_credit_note_request(BooksContext& books, bool fiscal,
                                                   std::string_view invoice_id,
                                                   const core::Json& input, core::Amount total,
                                                   const std::optional<std::string>& branch) {
  // The request is inserted before it is submitted, so the submission has a document to refer to.
  // The same total and branch go to both, which keeps what describe_credit_note_request later
  // reads in step with what was submitted.
  const std::string id = TAVORO_TRY(new_id(books));
  std::string text = TAVORO_TRY(compact_json_text(input));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO credit_note_requests(id,invoice_id,fiscal,requester_id,input_json,total,"
      "branch_id,created_at) VALUES(?,?,?,?,?,?,?,?)",
      {id, std::string(invoice_id), std::int64_t{fiscal ? 1 : 0}, current_actor(books).id,
       std::move(text), total, sql_optional_text(branch), now}));
  const ApprovalState state =
      TAVORO_TRY(submit_document_for_approval(books, "credit_note", id, total, branch));
  return approval_request_reply(id, state);
}

// ---- stock-adjustment requests -------------------------------------------------

core::Result<bool> stock_adjustment_applied(BooksContext& books, std::string_view id) {
  // Asks only whether a result row exists, not which stock move it names, since an adjustment can
  // be recorded with no move at all.
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection,
                              "SELECT 1 FROM stock_adjustment_results r WHERE r.doc_id=? AND " +
                                  std::string(kClaimNotLost) + " ORDER BY r.rowid LIMIT 1",
                              {std::string(id)}));
  return !std::holds_alternative<std::monostate>(found);
}

core::Result<StoredStockAdjustmentRequest> load_stock_adjustment_request(BooksContext& books,
                                                                         std::string_view id) {
  // Reads the request's table alone: unlike a credit note, which needs its invoice, a request is
  // found whether or not its item is.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id,item_id,input_json,discarded_at FROM stock_adjustment_requests WHERE id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kStockAdjustmentNotFound));
  StoredStockAdjustmentRequest request;
  request.id = TAVORO_TRY(approval_row_string(*row, "id"));
  request.item_id = TAVORO_TRY(approval_row_string(*row, "item_id"));
  request.input_json = TAVORO_TRY(approval_row_string(*row, "input_json"));
  request.discarded = TAVORO_TRY(approval_row_has(*row, "discarded_at"));
  return request;
}

core::Result<ApprovalDocument> describe_stock_adjustment_request(BooksContext& books,
                                                                 std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT input_json,amount,branch_id,requester_id,discarded_at FROM "
                      "stock_adjustment_requests WHERE id=?",
                      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kStockAdjustmentNotFound));
  ApprovalDocument document;
  const bool discarded = TAVORO_TRY(approval_row_has(*row, "discarded_at"));
  const bool applied = TAVORO_TRY(stock_adjustment_applied(books, id));
  // Either one closes the request. A result under a lost claim is not counted as applied, so such
  // a request is open again unless it was discarded.
  document.open = !discarded && !applied;
  const std::int64_t amount = TAVORO_TRY(row_int(*row, "amount"));
  document.amount = TAVORO_TRY(safe_amount(amount));
  document.branch_id = TAVORO_TRY(row_text(*row, "branch_id"));
  document.requester_id = TAVORO_TRY(approval_row_string(*row, "requester_id"));
  const std::string input = TAVORO_TRY(approval_row_string(*row, "input_json"));
  // The same form as for a credit note, with the input as the only element. The item is covered
  // only as far as the input names it; amount and branch are not.
  document.fingerprint = sha256_hex("[" + json_string_text(input) + "]");
  return document;
}

core::Status record_stock_adjustment_result(BooksContext& books, std::string_view id,
                                            const std::optional<std::string>& move_id) {
  // Written even when move_id is none, because stock_adjustment_applied goes by the row: skipping
  // it would leave the request open to be applied a second time.
  const std::string row_id = TAVORO_TRY(new_id(books));
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO stock_adjustment_results(id,doc_id,move_id,claim_id) VALUES(?,?,?,?)",
      {row_id, std::string(id), sql_optional_text(move_id), claim}));
  core::Json detail = core::Json::object();
  detail["id"] = id;
  detail["moveId"] = core::optional_json(move_id);
  return write_audit_log(books, kAuditApprovalStockAdjustmentRecorded, detail);
}

core::Result<core::Json> store_stock_adjustment_request(BooksContext& books,
                                                        std::string_view item_id,
                                                        const core::Json& input,
                                                        core::Amount amount,
                                                        const std::optional<std::string>& branch) {
  const std::string id = TAVORO_TRY(new_id(books));
  std::string text = TAVORO_TRY(compact_json_text(input));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO stock_adjustment_requests(id,item_id,requester_id,input_json,amount,branch_id,"
      "created_at) VALUES(?,?,?,?,?,?,?)",
      {id, std::string(item_id), current_actor(books).id, std::move(text), amount,
       sql_optional_text(branch), now}));
  // The kind given here is the name the submission is filed under, and a later discard has to pass
  // the same word to withdraw it. Like the other stores, this relies on the caller's write to keep
  // the request and its submission together.
  const ApprovalState state =
      TAVORO_TRY(submit_document_for_approval(books, "stock_adjustment", id, amount, branch));
  return approval_request_reply(id, state);
}

// ---- discarding a request ------------------------------------------------------

core::Status discard_approval_request(BooksContext& books, std::string_view kind,
                                      std::string_view id,
                                      const std::optional<std::string>& reason) {
  // Counted in bytes, not characters, so accented text reaches the limit sooner. It is checked
  // before the write begins, and a discard without a reason is accepted.
  if (reason) TAVORO_TRY(core::check_text_length(reason->size(), kMaxApprovalNoteBytes));
  // Described inside the write, so an approval that issued the request a moment
  // ago is seen and the discard refused.
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    ApprovalDocument document;
    // Any kind but credit_note is read as a stock adjustment, here and in the update below, so
    // callers pass one of these two; held journals are not discarded this way.
    if (kind == "credit_note") {
      document = TAVORO_TRY(describe_credit_note_request(inner, id));
    } else {
      document = TAVORO_TRY(describe_stock_adjustment_request(inner, id));
    }
    // Only the requester may discard, whatever grants another member holds. This comes before the
    // test for openness, so anyone else gets the same refusal whether the request is open or not.
    if (current_actor(inner).id != document.requester_id) {
      return std::unexpected(core::approval_forbidden());
    }
    if (!document.open) {
      return std::unexpected(core::invalid_input("This was already issued or discarded"));
    }
    // The withdrawal, the mark and the audit record share this one write, so a request is not left
    // discarded with its submission still waiting for a decision.
    TAVORO_TRY(withdraw_approval_submission(inner, kind, id, true));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // The condition on discarded_at means a time already there is never overwritten.
    TAVORO_TRY(sql_execute(
        inner.connection,
        kind == "credit_note"
            ? "UPDATE credit_note_requests SET discarded_at=? WHERE id=? AND discarded_at IS NULL"
            : "UPDATE stock_adjustment_requests SET discarded_at=? WHERE id=? AND discarded_at "
              "IS NULL",
        {now, std::string(id)}));
    core::Json detail = core::Json::object();
    detail["kind"] = kind;
    detail["id"] = id;
    detail["reason"] = core::optional_json(reason);
    return write_audit_log(inner, kAuditApprovalRequestDiscarded, detail);
  });
}

}  // namespace tavoro::db
