// A status an approval decides, and what a decision releases, taken from a peer
// only with the decision: an exit, a leave request, an overtime claim, a staff
// request, a held employment change or a shift swap set approved (or past it)
// goes in only where the document's submission stands approved here, and so
// does the entry a held journal posted and the movement (with its entry) a held
// stock count recorded. A journal or count a policy of this device holds,
// arriving with no word of a held document, waits as a local write of it would
// have been held. The row's own status is never the evidence: every device
// that holds the decision rows takes it, and one that does not keeps it aside.
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db {
namespace {

using Reason = std::optional<std::string>;

// The statuses of each table that only an approval's decision sets, the
// approval kind that decides them, and whether this device also sets them with
// no submission at all (leave HR records at once; a swap no rule holds).
// The second status is one a later act sets on the approved document, which
// it needs as well (`second_act`, read by the document's id): an exit is
// settled by its final pay, a request fulfilled by the store.
struct DecidedStatus {
  std::string_view table;
  std::string_view kind;
  std::string_view first;
  std::string_view second;
  bool decided_without_submission;
  std::string_view what;
  std::string_view second_act;
  std::string_view second_missing;
};

constexpr std::string_view kExitSettlement =
    "SELECT 1 FROM exit_actions WHERE exit_id=? AND kind='settled'";
constexpr std::string_view kRequestFulfilled =
    "SELECT 1 FROM request_events WHERE request_id=? AND kind='fulfil'";

constexpr DecidedStatus kDecided[] = {
    {"exits", "exit", "approved", "settled", false, "An exit", kExitSettlement,
     "Its final pay's settlement is not on this device"},
    {"leave_requests", "leave_request", "approved", "", true, "A leave request", "", ""},
    {"overtime_claims", "overtime", "approved", "paid", false, "An overtime claim", "", ""},
    {"requests", "request", "approved", "fulfilled", false, "A staff request", kRequestFulfilled,
     "Its fulfilment is not on this device"},
    {"employee_changes", "employee_change", "applied", "", false, "An employment change", "", ""},
    {"shift_swaps", "shift_swap", "approved", "", true, "A shift swap", "", ""},
};

constexpr std::string_view kJournalOfEntry =
    "SELECT doc_id FROM approval_journal_postings WHERE id=?";
constexpr std::string_view kKeptJournalOfEntry =
    "SELECT json_extract(change_json,'$.cols.doc_id') FROM ext_quarantine WHERE "
    "table_name='approval_journal_postings' AND pk_json=json_array(?)";
constexpr std::string_view kRequestOfMove =
    "SELECT doc_id FROM stock_adjustment_results WHERE move_id=?";
constexpr std::string_view kKeptRequestOfMove =
    "SELECT json_extract(change_json,'$.cols.doc_id') FROM ext_quarantine WHERE "
    "table_name='stock_adjustment_results' AND json_extract(change_json,'$.cols.move_id')=?";
constexpr std::string_view kMoveMissing = "Its stock movement is not on this device";
// The entry kept aside already for want of its movement.
constexpr std::string_view kEntryWaitsForMove =
    "SELECT 1 FROM ext_quarantine WHERE table_name='entries' AND pk_json=json_array(?) AND "
    "reason='Its stock movement is not on this device'";
// A held count's result kept aside, recorded by the write of this claim.
constexpr std::string_view kKeptCountOfClaim =
    "SELECT 1 FROM ext_quarantine WHERE table_name='stock_adjustment_results' AND "
    "json_extract(change_json,'$.cols.claim_id')=?";
// The request a kept movement's own later change names.
constexpr std::string_view kKeptRequestOfIssue =
    "SELECT json_extract(j.value,'$.cols.request_id') FROM ext_quarantine q,"
    "json_each(CASE json_type(q.change_json) WHEN 'array' THEN q.change_json ELSE "
    "json_array(json(q.change_json)) END) j WHERE q.table_name='stock_moves' AND "
    "q.pk_json=json_array(?) AND json_extract(j.value,'$.op')='u' AND "
    "json_extract(j.value,'$.cols.request_id') IS NOT NULL";
// A credit note's entry names the note's number, of the credit notes' own
// series, and the note names the entry: it is written in the note's write, so
// it goes in with the note beside it or kept aside, never alone.
constexpr std::string_view kCreditNoteNumberPrefix = "CN-";
constexpr std::string_view kCreditNoteMissing = "Its credit note is not on this device";
constexpr std::string_view kKeptCreditNoteOfEntry =
    "SELECT change_json FROM ext_quarantine WHERE table_name='credit_notes' AND "
    "json_extract(change_json,'$.cols.entry_id')=?";
// The outcome of an automatic task's write, which names the write's claim as
// the entry it posted does.
constexpr std::string_view kTaskOutcomeOfClaim =
    "SELECT 1 FROM ext_run_events WHERE claim_id=? AND status='done'";
constexpr std::string_view kKeptMoveOfEntry =
    "SELECT change_json FROM ext_quarantine WHERE table_name='stock_moves' AND "
    "json_extract(change_json,'$.cols.entry_id')=?";

const SyncValue* decided_column(const SyncOp& change, std::string_view name) {
  if (!change.cols) return nullptr;
  for (const auto& [column, value] : *change.cols) {
    if (column == name) return &value;
  }
  return nullptr;
}

std::string decided_text(const SyncOp& change, std::string_view name) {
  const SyncValue* value = decided_column(change, name);
  const auto* text = value == nullptr ? nullptr : std::get_if<std::string>(value);
  return text == nullptr ? std::string() : *text;
}

bool decided_null(const SyncOp& change, std::string_view name) {
  const SyncValue* value = decided_column(change, name);
  return value == nullptr || std::holds_alternative<std::monostate>(*value);
}

std::string decided_key(const SyncOp& change) {
  const auto* id = change.pk.empty() ? nullptr : std::get_if<std::string>(&change.pk.front());
  return id == nullptr ? std::string() : *id;
}

// The first cell of the query's first row as text; empty when none.
core::Result<std::string> decided_cell(Connection& connection, std::string_view sql,
                                       SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql, std::move(params)));
  const auto* text = std::get_if<std::string>(&value);
  return text == nullptr ? std::string() : *text;
}

constexpr std::string_view kCreditNoteHere = "SELECT 1 FROM credit_notes WHERE id=?";
constexpr std::string_view kRequestOfCreditNote =
    "SELECT doc_id FROM credit_note_request_results WHERE result_id=?";
constexpr std::string_view kKeptRequestOfCreditNote =
    "SELECT json_extract(change_json,'$.cols.doc_id') FROM ext_quarantine WHERE "
    "table_name='credit_note_request_results' AND json_extract(change_json,'$.cols.result_id')=?";
constexpr std::string_view kReleasedEntryHere = "SELECT 1 FROM entries WHERE id=?";
constexpr std::string_view kReleasedMoveHere = "SELECT 1 FROM stock_moves WHERE id=?";
constexpr std::string_view kInvoiceHere = "SELECT 1 FROM invoices WHERE id=?";

core::Result<bool> decided_row_here(Connection& connection, std::string_view sql,
                                    const std::string& id) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql, {id}));
  return !std::holds_alternative<std::monostate>(value);
}

const DecidedStatus* decided_status_of(std::string_view table) {
  for (const DecidedStatus& decided : kDecided) {
    if (decided.table == table) return &decided;
  }
  return nullptr;
}

core::Result<Reason> approved_here(BooksContext& ctx, const SyncApplyServices& services,
                                   std::string_view kind, const std::string& document,
                                   const std::string& what) {
  if (!services.check_approved_document) return std::unexpected(core::storage_error());
  Reason reason = TAVORO_TRY(services.check_approved_document(ctx, kind, document));
  if (reason) return Reason(what + ": " + *reason);
  return Reason();
}

core::Result<bool> policy_holds(BooksContext& ctx, const SyncApplyServices& services,
                                std::string_view kind, std::int64_t amount,
                                const std::optional<std::string>& branch, std::string_view hlc) {
  if (!services.policy_holds) return std::unexpected(core::storage_error());
  return services.policy_holds(ctx, kind, amount, branch, hlc);
}

// The held document a released row was made for, as a result row names it:
// the set's own (`in_set`), this device's (`held_sql`), or one kept aside
// (`kept_sql`); empty when none does.
core::Result<std::string> held_document_of(
    BooksContext& ctx, const std::map<std::string, std::string, std::less<>>& in_set,
    std::string_view held_sql, std::string_view kept_sql, const std::string& released) {
  const auto named = in_set.find(released);
  if (named != in_set.end()) return named->second;
  std::string held = TAVORO_TRY(decided_cell(ctx.connection, held_sql, {released}));
  if (!held.empty()) return held;
  return decided_cell(ctx.connection, kept_sql, {released});
}

// The held stock count a movement records.
core::Result<std::string> count_request_of(BooksContext& ctx, const SetReleases& releases,
                                           const std::string& move) {
  return held_document_of(ctx, releases.request_of_move, kRequestOfMove, kKeptRequestOfMove, move);
}

constexpr std::string_view kOwnLogin = "SELECT 1 FROM employees WHERE id=? AND user_id=?";
constexpr std::string_view kStoredLeaveAsker =
    "SELECT employee_id,requester_id FROM leave_requests WHERE id=?";

// Whether the leave request was asked by its employee's own login, as the
// change or this device's row says who asked.
core::Result<bool> asked_by_the_employee(BooksContext& ctx, const SyncOp& change) {
  std::string employee = decided_text(change, "employee_id");
  std::string requester = decided_text(change, "requester_id");
  if (employee.empty() || requester.empty()) {
    const std::optional<RowMap> stored =
        TAVORO_TRY(query_first_row(ctx.connection, kStoredLeaveAsker, {decided_key(change)}));
    if (!stored) return false;
    employee = TAVORO_TRY(row_string(*stored, "employee_id"));
    requester = TAVORO_TRY(row_string(*stored, "requester_id"));
  }
  const SqlValue own = TAVORO_TRY(query_scalar(ctx.connection, kOwnLogin, {employee, requester}));
  return !std::holds_alternative<std::monostate>(own);
}

// The held credit-note request a credit note was issued for.
core::Result<std::string> credit_request_of(BooksContext& ctx, const SetReleases& releases,
                                            const std::string& credit_note) {
  return held_document_of(ctx, releases.request_of_credit_note, kRequestOfCreditNote,
                          kKeptRequestOfCreditNote, credit_note);
}

}  // namespace

bool may_decide_status(std::string_view table) {
  return decided_status_of(table) != nullptr;
}

core::Result<std::optional<std::string>> check_decided_status(BooksContext& ctx,
                                                              const SyncApplyServices& services,
                                                              const SetReleases& releases,
                                                              const SyncTable& table,
                                                              const SyncOp& change) {
  const DecidedStatus* decided = decided_status_of(table.name);
  if (decided == nullptr || change.op == 'd') return Reason();
  const std::string status = decided_text(change, "status");
  if (status.empty() || (status != decided->first && status != decided->second)) return Reason();
  const std::string id = decided_key(change);
  // The row standing at that status here already changes nothing it releases.
  const std::string here = TAVORO_TRY(decided_cell(
      ctx.connection, "SELECT status FROM " + quote_identifier(table.name) + " WHERE id=?", {id}));
  if (here == status) return Reason();
  if (!services.check_decided_status) return std::unexpected(core::storage_error());
  // A document the set itself sends for approval is decided by that approval,
  // whatever reaches this device first.
  const bool sent_for_approval =
      releases.submissions.contains("approval|" + std::string(decided->kind) + "|" + id);
  bool without_submission = decided->decided_without_submission && !sent_for_approval;
  if (without_submission && table.name == "shift_swaps") {
    // A swap goes for approval when a rule of this device holds swaps; one it
    // holds arrives approved only with its submission.
    const bool held =
        TAVORO_TRY(policy_holds(ctx, services, decided->kind, 0, std::nullopt, change.hlc));
    without_submission = !held;
  }
  if (without_submission && table.name == "leave_requests") {
    // HR records leave at once; an employee's own request always goes for
    // approval, so one asked by the employee's own login needs its decision.
    const bool own = TAVORO_TRY(asked_by_the_employee(ctx, change));
    without_submission = !own;
  }
  Reason reason =
      TAVORO_TRY(services.check_decided_status(ctx, decided->kind, id, without_submission));
  if (!reason && status == decided->second && !decided->second_act.empty()) {
    const bool acted = TAVORO_TRY(decided_row_here(ctx.connection, decided->second_act, id));
    if (!acted) reason = std::string(decided->second_missing);
  }
  if (reason) return Reason(std::string(decided->what) + " " + status + ": " + *reason);
  return Reason();
}

namespace {

// Why a credit note (or its posting, `what`) waits: the held request it was
// issued for is not approved here, or, with no word of one, a policy of this
// device holds a credit note of its total, as a local issue of it would have
// been held.
core::Result<Reason> held_credit_note_waits(BooksContext& ctx, const SyncApplyServices& services,
                                            const SetReleases& releases, const SyncOp& credit_note,
                                            const std::string& what) {
  const std::string request =
      TAVORO_TRY(credit_request_of(ctx, releases, decided_key(credit_note)));
  if (!request.empty()) return approved_here(ctx, services, "credit_note", request, what);
  const SyncValue* total = decided_column(credit_note, "total");
  const auto* amount = total == nullptr ? nullptr : std::get_if<std::int64_t>(total);
  if (amount == nullptr) return Reason();
  std::optional<std::string> branch;
  if (!decided_null(credit_note, "branch_id")) branch = decided_text(credit_note, "branch_id");
  const bool held =
      TAVORO_TRY(policy_holds(ctx, services, "credit_note", *amount, branch, credit_note.hlc));
  if (held) return Reason(what + ": an approval policy holds it, and it came without its approval");
  return Reason();
}

// A credit note's restock is written in the note's own write: the returns of
// the invoice's sale, and the entries they post under the invoice's id, carry
// the claim of the note's posting, each written once. The note of that invoice
// whose posting carries the claim decides whether they wait, wherever it
// stands; a credit note KRA signed is booked under the invoice's number, with
// no note row, in the same write as its restock.
constexpr std::string_view kCreditNoteOfClaim =
    "SELECT 1 FROM credit_notes n JOIN entries e ON e.id=n.entry_id WHERE n.invoice_id=? AND "
    "e.claim_id=?";
constexpr std::string_view kKeptCreditNotesOfInvoice =
    "SELECT change_json FROM ext_quarantine WHERE table_name='credit_notes' AND "
    "json_extract(change_json,'$.cols.invoice_id')=?";
constexpr std::string_view kClaimOfEntry = "SELECT claim_id FROM entries WHERE id=?";
constexpr std::string_view kClaimOfKeptEntry =
    "SELECT json_extract(change_json,'$.cols.claim_id') FROM ext_quarantine WHERE "
    "table_name='entries' AND pk_json=json_array(?)";
constexpr std::string_view kInvoiceNumber = "SELECT number FROM invoices WHERE id=?";
constexpr std::string_view kFiscalBookingOfClaim =
    "SELECT 1 FROM invoices i JOIN entries e ON e.claim_id=? AND e.source='invoice' AND "
    "e.source_ref=i.number WHERE i.id=? AND e.id IS NOT i.entry_id AND e.id IS NOT "
    "i.cogs_entry_id";

core::Result<bool> found_here(Connection& connection, std::string_view sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql, std::move(params)));
  return !std::holds_alternative<std::monostate>(value);
}

// The claim a posting was written under: the set's entry, this device's, or
// one kept aside.
core::Result<std::string> posting_claim(BooksContext& ctx, const SetReleases& releases,
                                        const std::string& entry) {
  if (const auto in_set = releases.claim_of_entry.find(entry);
      in_set != releases.claim_of_entry.end())
    return in_set->second;
  std::string here = TAVORO_TRY(decided_cell(ctx.connection, kClaimOfEntry, {entry}));
  if (!here.empty()) return here;
  return decided_cell(ctx.connection, kClaimOfKeptEntry, {entry});
}

// Why a return of the invoice's goods, or its posting, written under the
// claim waits: as its credit note does, and with no note of that claim here,
// in the set or kept aside (nor a signed note's booking), for the note.
core::Result<Reason> restock_waits(BooksContext& ctx, const SyncApplyServices& services,
                                   const SetReleases& releases, const std::string& invoice,
                                   const std::string& claim) {
  static const std::string kWhat = "A held credit note's restock";
  if (claim.empty()) return Reason(std::string(kCreditNoteMissing));
  const bool here = TAVORO_TRY(found_here(ctx.connection, kCreditNoteOfClaim, {invoice, claim}));
  if (here) return Reason();
  for (const auto& [entry, note] : releases.credit_note_of_entry) {
    if (decided_text(*note, "invoice_id") != invoice) continue;
    const std::string posted = TAVORO_TRY(posting_claim(ctx, releases, entry));
    if (posted == claim) return held_credit_note_waits(ctx, services, releases, *note, kWhat);
  }
  const std::vector<RowMap> kept =
      TAVORO_TRY(query_all_rows(ctx.connection, kKeptCreditNotesOfInvoice, {invoice}));
  for (const RowMap& row : kept) {
    const std::string change = TAVORO_TRY(row_string(row, "change_json"));
    auto notes = read_sync_ops(core::Json::array({core::parse_json(change)}));
    if (!notes || notes->size() != 1) return std::unexpected(core::storage_error());
    const std::string posted =
        TAVORO_TRY(posting_claim(ctx, releases, decided_text(notes->front(), "entry_id")));
    if (posted == claim)
      return held_credit_note_waits(ctx, services, releases, notes->front(), kWhat);
  }
  const std::string number = TAVORO_TRY(decided_cell(ctx.connection, kInvoiceNumber, {invoice}));
  if (!number.empty() && releases.invoice_refs_of_claim.contains({claim, number})) return Reason();
  const bool booked =
      TAVORO_TRY(found_here(ctx.connection, kFiscalBookingOfClaim, {claim, invoice}));
  if (booked) return Reason();
  return Reason(std::string(kCreditNoteMissing));
}

}  // namespace

core::Result<std::optional<std::string>> check_released_move(BooksContext& ctx,
                                                             const SyncApplyServices& services,
                                                             const SetReleases& releases,
                                                             const SyncOp& move) {
  if (move.op != 'i') return Reason();
  const std::string id = decided_key(move);
  const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedMoveHere, id));
  if (here) return Reason();
  if (decided_text(move, "kind") == "return_in" && !decided_null(move, "invoice_id"))
    return restock_waits(ctx, services, releases, decided_text(move, "invoice_id"),
                         decided_text(move, "claim_id"));
  const std::string request = TAVORO_TRY(count_request_of(ctx, releases, id));
  if (!request.empty())
    return approved_here(ctx, services, "stock_adjustment", request,
                         "What a held stock count recorded");
  // Stock is issued only to fulfil a member of staff's request, which an
  // approval decides: it goes in with the request's decision standing here, as
  // the request's own status does. The write names the request by updating the
  // movement it inserted, so the set (or the row's kept changes) says which.
  if (decided_text(move, "kind") == "issue") {
    std::string asked = decided_text(move, "request_id");
    if (const auto named = releases.request_of_issue.find(id);
        asked.empty() && named != releases.request_of_issue.end())
      asked = named->second;
    if (asked.empty()) asked = TAVORO_TRY(decided_cell(ctx.connection, kKeptRequestOfIssue, {id}));
    if (asked.empty()) return Reason("An issue of stock that names no staff request");
    const DecidedStatus& requests = *decided_status_of("requests");
    if (!services.check_decided_status) return std::unexpected(core::storage_error());
    const Reason reason = TAVORO_TRY(services.check_decided_status(
        ctx, requests.kind, asked, requests.decided_without_submission));
    if (reason) return Reason("What a staff request issued: " + *reason);
    return Reason();
  }
  // A count a person recorded at once: held here when a policy of this device
  // holds a change of its worth.
  const std::string kind = decided_text(move, "kind");
  if (kind != "adjust_in" && kind != "adjust_out") return Reason();
  if (!decided_null(move, "request_id") || !decided_null(move, "transfer_event_id") ||
      !decided_null(move, "invoice_id"))
    return Reason();
  const SyncValue* quantity = decided_column(move, "quantity");
  const SyncValue* cost = decided_column(move, "unit_cost");
  const auto* unit_cost = cost == nullptr ? nullptr : std::get_if<std::int64_t>(cost);
  if (quantity == nullptr || unit_cost == nullptr) return Reason();
  const core::Result<double> counted = synced_quantity(*quantity);
  if (!counted) return Reason();
  const double worth = std::round(std::fabs(*counted) * static_cast<double>(*unit_cost));
  if (!(worth < 9.0e15)) return Reason();
  std::optional<std::string> branch;
  if (!decided_null(move, "branch_id")) branch = decided_text(move, "branch_id");
  const bool held = TAVORO_TRY(policy_holds(ctx, services, "stock_adjustment",
                                            static_cast<std::int64_t>(worth), branch, move.hlc));
  if (held) return Reason("A stock count an approval policy holds, recorded without its approval");
  return Reason();
}

core::Result<std::optional<std::string>> check_released_credit_note(
    BooksContext& ctx, const SyncApplyServices& services, const SetReleases& releases,
    const SyncOp& credit_note) {
  if (credit_note.op != 'i') return Reason();
  const std::string id = decided_key(credit_note);
  const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kCreditNoteHere, id));
  if (here) return Reason();
  // It follows its entry, judged as it came: posted here, it goes in with it.
  const bool posted = TAVORO_TRY(
      decided_row_here(ctx.connection, kReleasedEntryHere, decided_text(credit_note, "entry_id")));
  if (posted) return Reason();
  return held_credit_note_waits(ctx, services, releases, credit_note, "A held credit note");
}

core::Result<std::optional<std::string>> check_released_entry(
    BooksContext& ctx, const SyncApplyServices& services, const SetReleases& releases,
    const SyncOp& entry, std::span<const SyncOp* const> lines) {
  if (entry.op != 'i') return Reason();
  const std::string id = decided_key(entry);
  const std::string source = decided_text(entry, "source");
  if (const auto credit = releases.credit_note_of_entry.find(id);
      credit != releases.credit_note_of_entry.end()) {
    const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedEntryHere, id));
    if (here) return Reason();
    return held_credit_note_waits(ctx, services, releases, *credit->second,
                                  "A held credit note's posting");
  }
  if (source == "invoice" &&
      decided_text(entry, "source_ref").starts_with(kCreditNoteNumberPrefix)) {
    const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedEntryHere, id));
    if (here) return Reason();
    // The note kept aside (for its decision, or for this entry) is judged as
    // it stands; with none, nothing says whether a policy held it.
    const std::string kept = TAVORO_TRY(decided_cell(ctx.connection, kKeptCreditNoteOfEntry, {id}));
    if (kept.empty()) return Reason(std::string(kCreditNoteMissing));
    auto notes = read_sync_ops(core::Json::array({core::parse_json(kept)}));
    if (!notes || notes->size() != 1) return std::unexpected(core::storage_error());
    return held_credit_note_waits(ctx, services, releases, notes->front(),
                                  "A held credit note's posting");
  }
  // An invoice's entry under its id, not its number, posts goods coming back
  // on a credit note.
  if (const std::string invoice = decided_text(entry, "source_ref");
      source == "invoice" && !invoice.empty()) {
    const bool restock = TAVORO_TRY(found_here(ctx.connection, kInvoiceHere, {invoice}));
    if (restock) {
      const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedEntryHere, id));
      if (here) return Reason();
      return restock_waits(ctx, services, releases, invoice, decided_text(entry, "claim_id"));
    }
  }
  // An automatic task posts money only in the write of its run's OK (or its
  // start) and outcome, which names the entry's claim: the entry goes in once
  // that outcome has, and one refused (an OK by no member, an outcome with no
  // cause) keeps it aside.
  if (decided_text(entry, "created_by_id").starts_with("ext:")) {
    const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedEntryHere, id));
    if (here) return Reason();
    const std::string claim = decided_text(entry, "claim_id");
    if (claim.empty()) return Reason(std::string(kTaskPostingWaits));
    const bool ended = TAVORO_TRY(decided_row_here(ctx.connection, kTaskOutcomeOfClaim, claim));
    if (!ended) return Reason(std::string(kTaskPostingWaits));
  }
  if (source == "stock") {
    const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedEntryHere, id));
    if (here) return Reason();
    // The movement the entry posts, in the set or kept aside, says what
    // released it; one this device took already was judged when it came.
    const auto in_set = releases.move_of_entry.find(id);
    if (in_set != releases.move_of_entry.end()) {
      Reason reason = TAVORO_TRY(check_released_move(ctx, services, releases, *in_set->second));
      if (reason) return Reason("Its movement waits: " + *reason);
      return Reason();
    }
    const std::string kept = TAVORO_TRY(decided_cell(ctx.connection, kKeptMoveOfEntry, {id}));
    if (kept.empty()) {
      // An entry of a write that records a held count's result, or issues
      // stock for a request, posts that movement, written with it in one
      // write and so one set: with the movement neither beside it nor kept
      // aside, what released it cannot be told, and it waits for it, however
      // often it is tried again. (A sale's cost posts with no movement of its
      // own.)
      const std::string claim = decided_text(entry, "claim_id");
      bool released =
          releases.count_claims.contains(claim) || releases.issue_txns.contains(entry.txn);
      if (!released && !claim.empty())
        released = TAVORO_TRY(decided_row_here(ctx.connection, kKeptCountOfClaim, claim));
      if (!released)
        released = TAVORO_TRY(decided_row_here(ctx.connection, kEntryWaitsForMove, id));
      if (released) return Reason(std::string(kMoveMissing));
      return Reason();
    }
    // Kept aside itself, the movement goes in after the entry it names.
    auto moves = read_sync_ops(core::Json::array({core::parse_json(kept)}));
    if (!moves || moves->size() != 1) return std::unexpected(core::storage_error());
    Reason reason = TAVORO_TRY(check_released_move(ctx, services, releases, moves->front()));
    if (reason) return Reason("Its movement waits: " + *reason);
    return Reason();
  }
  // Transfers are left to their documents: an asset's move between branches
  // posts one too, and no policy holds it.
  if (source != "manual") return Reason();
  const bool here = TAVORO_TRY(decided_row_here(ctx.connection, kReleasedEntryHere, id));
  if (here) return Reason();
  const std::string journal = TAVORO_TRY(
      held_document_of(ctx, releases.journal_of_entry, kJournalOfEntry, kKeptJournalOfEntry, id));
  if (!journal.empty()) return approved_here(ctx, services, "journal", journal, "A held journal");
  // Posted at once: a journal a policy of this device holds would have been
  // held, not posted, by a local write (a reversal or a document's entry is
  // never held).
  if (!decided_null(entry, "source_ref") || !decided_null(entry, "reverses_id")) return Reason();
  std::int64_t debits = 0;
  for (const SyncOp* line : lines) {
    const SyncValue* amount = decided_column(*line, "amount");
    const auto* value = amount == nullptr ? nullptr : std::get_if<std::int64_t>(amount);
    if (value != nullptr && *value > 0 && debits <= INT64_MAX - *value) debits += *value;
  }
  const bool held =
      TAVORO_TRY(policy_holds(ctx, services, "journal", debits, std::nullopt, entry.hlc));
  if (held) return Reason("A journal an approval policy holds, posted without its approval");
  return Reason();
}

std::span<const std::string_view> released_reads() {
  static constexpr std::string_view kReads[] = {kJournalOfEntry,
                                                kRequestOfMove,
                                                kExitSettlement,
                                                kRequestFulfilled,
                                                kRequestOfCreditNote,
                                                kOwnLogin,
                                                kStoredLeaveAsker,
                                                kKeptRequestOfIssue,
                                                kKeptCountOfClaim,
                                                kEntryWaitsForMove,
                                                kKeptCreditNoteOfEntry,
                                                kTaskOutcomeOfClaim,
                                                kCreditNoteOfClaim,
                                                kKeptCreditNotesOfInvoice,
                                                kClaimOfEntry,
                                                kClaimOfKeptEntry,
                                                kInvoiceNumber,
                                                kFiscalBookingOfClaim,
                                                kInvoiceHere};
  return kReads;
}

}  // namespace tavoro::db
