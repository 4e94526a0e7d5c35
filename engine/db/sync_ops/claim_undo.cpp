// Undoing a claim of this device that lost: the reversals are written under the
// lost claim and its transaction number, so the other devices receive them in
// the same batch as the claim's own changes and the loss.
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/ext/ext.hpp"
#include "db/hr/exits/decisions/exit_decisions.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr/swaps/shift_swaps.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/sales_links/sales_links.hpp"
#include "db/stock/stock.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync_ops/sync_apply_services.hpp"
#include "db/sync_ops/sync_ops.hpp"
#include "db/tax_links/etims_outbox.hpp"
#include "db/tax_links/purchase_answer_claim.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxUndoMemoChars = 262'144;

// The first `limit` characters of UTF-8 text, never cutting one in two.
std::string cut_to_chars(std::string text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == limit) {
      text.resize(i);
      break;
    }
    ++chars;
  }
  return text;
}

core::Result<std::vector<std::string>> text_column(BooksContext& books, std::string_view sql,
                                                   std::string_view claim_id) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, {std::string(claim_id)}));
  std::vector<std::string> values;
  values.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::optional<std::string> text = TAVORO_TRY(row_text(row, "v"));
    if (!text) return std::unexpected(core::storage_error());
    values.push_back(*text);
  }
  return values;
}

// The conflict reversal of one entry, sealed as the next link of the chain.
core::Status reverse_lost_entry(BooksContext& books, const JournalEntry& entry,
                                std::string reversal_id, std::string_view claim_id,
                                const core::PostingContext& chart) {
  EntryDraft draft = TAVORO_TRY(core::reversal_entry(
      entry, entry.draft.date, cut_to_chars("Undone: " + entry.draft.memo, kMaxUndoMemoChars)));
  draft.source = core::EntrySource::Conflict;
  TAVORO_TRY(core::check_journal_entry(draft, chart));
  const JournalChainHead head = TAVORO_TRY(last_entry_seq_hash(books));
  core::SealMetadata meta;
  meta.id = std::move(reversal_id);
  meta.seq = head.seq + 1;
  meta.prev_hash = head.hash;
  meta.claim_id = std::string(claim_id);
  meta.created_at = TAVORO_TRY(clock_now_text(books));
  if (books.session_actor) {
    meta.created_by_id = books.session_actor->id;
    meta.created_by_name = books.session_actor->name;
  }
  const JournalEntry sealed = TAVORO_TRY(core::check_journal_seal(std::move(draft), meta));
  return insert_entry_rows(books, sealed);
}

// A supplier payment whose entry no longer stands gives its bank matches back.
core::Status unmatch_lost_supplier_payment(BooksContext& books, std::string_view payment_id) {
  const SqlValue entry_id =
      TAVORO_TRY(query_scalar(books.connection, "SELECT entry_id FROM supplier_payments WHERE id=?",
                              {std::string(payment_id)}));
  const auto* id = std::get_if<std::string>(&entry_id);
  if (id == nullptr) return {};
  TAVORO_TRY(core::check_identifier(*id));
  const JournalEntry entry = TAVORO_TRY(get_entry(books, *id));
  const bool reversed = TAVORO_TRY(entry_is_reversed(books, *id));
  if (!reversed) return {};
  return unmatch_reversed_entry(books, journal_match_release(), entry);
}

// A pay run posted under a lost claim on the document (its approval, the
// leaver's final period it paid, the advance it recovered from), and not
// posted again under a claim that stands, is reversed by its entry's conflict
// reversal.
core::Status relink_lost_payroll_reversal(BooksContext& books, std::string_view doc) {
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE payroll_runs SET reversal_entry_id=(SELECT s.reversed_by FROM entry_state s JOIN "
      "entries u ON u.id=s.reversed_by WHERE s.entry_id=payroll_runs.entry_id AND "
      "u.source='conflict') WHERE reversal_entry_id IS NULL AND entry_id IN (SELECT e.id FROM "
      "entries e JOIN doc_claims c ON c.id=e.claim_id JOIN claim_docs d ON d.claim_id=c.id WHERE "
      "c.standing='lost' AND d.doc=?) AND NOT EXISTS(SELECT 1 FROM entries w JOIN doc_claims c ON "
      "c.id=w.claim_id WHERE w.source='payroll' AND w.source_ref=payroll_runs.id AND "
      "c.standing<>'lost')",
      {std::string(doc)}));
  return {};
}

// The items a request moved, costed again, and its pay runs relinked.
core::Status recost_request_items(BooksContext& books, std::string_view request_id) {
  const std::vector<std::string> items = TAVORO_TRY(text_column(
      books, "SELECT DISTINCT item_id AS v FROM stock_moves WHERE request_id=? ORDER BY item_id",
      request_id));
  for (const std::string& item_id : items) TAVORO_TRY(recompute_item_cost(books, item_id));
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Request, request_id));
  return relink_lost_payroll_reversal(books, key);
}

// An invoice is void while a void of it stands; once every void of it lost it
// is issued again with its amounts restated, and a void that stands wins over
// the payment status a losing payment left.
core::Status settle_invoice_void(BooksContext& books, std::string_view doc,
                                 std::string_view invoice_id) {
  const std::string id(invoice_id);
  constexpr std::string_view kVoids =
      "SELECT 1 FROM doc_claims c JOIN claim_docs d ON d.claim_id=c.id WHERE d.doc=? AND "
      "c.action=? AND ";
  const std::optional<RowMap> standing = TAVORO_TRY(
      query_first_row(books.connection, std::string(kVoids) + "c.standing<>'lost' LIMIT 1",
                      {std::string(doc), std::string(kInvoiceVoidAction)}));
  if (standing) {
    TAVORO_TRY(sql_execute(
        books.connection, "UPDATE invoices SET status='void' WHERE id=? AND status<>'void'", {id}));
    return {};
  }
  const std::optional<RowMap> lost = TAVORO_TRY(
      query_first_row(books.connection, std::string(kVoids) + "c.standing='lost' LIMIT 1",
                      {std::string(doc), std::string(kInvoiceVoidAction)}));
  if (!lost) return {};
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE invoices SET status='issued',void_reason=NULL WHERE id=? AND "
                         "status='void'",
                         {id}));
  return recompute_invoice_amounts(books, id);
}

constexpr std::string_view kInvoice = "invoice:";
constexpr std::string_view kSupplierPayment = "billpayment:";
constexpr std::string_view kApproval = "approval:";
constexpr std::string_view kRequest = "request:";
constexpr std::string_view kLeave = "leave:";
constexpr std::string_view kShiftSwap = "shiftswap:";
constexpr std::string_view kOvertime = "overtime:";
constexpr std::string_view kExit = "exit:";
constexpr std::string_view kPayroll = "payroll:";
constexpr std::string_view kExtensionRecord = "xr:";
constexpr std::string_view kLeavePay = "@leave";
constexpr std::string_view kKraPurchase = "etimspurchase:";

// Written by the lost claim: the stamp the column of the row holds is one of
// the claim's own changes, still in the outbox as the claim was never
// accepted; a later write, here or from a peer, holds a later stamp.
constexpr std::string_view kWrittenByClaim =
    " WHERE id=?1 AND EXISTS(SELECT 1 FROM sync_clock k JOIN sync_outbox o ON o.hlc=k.hlc AND "
    "o.tbl=k.tbl AND o.pk=k.pk WHERE k.tbl=?3 AND k.pk=json_array(?1) AND k.col=?4 AND "
    "o.txn=(SELECT txn FROM doc_claims WHERE id=?2))";

// A withdrawal the lost claim made is put back, so the submission waits again
// as it does on the device whose claim won, and a step decided there stands
// here too; so is the discard of a held credit note or stock count that
// withdrew it.
core::Status undo_lost_withdrawal(BooksContext& books, std::string_view submission_key,
                                  std::string_view claim_id) {
  struct PutBack {
    std::string_view prefix;  // of the submission's key, before the document's id
    std::string_view table;
    std::string_view column;
    std::string_view update;
  };
  static constexpr PutBack kPutBack[] = {
      {"", "approval_submissions", "withdrawn", "UPDATE approval_submissions SET withdrawn=0"},
      {"approval|credit_note|", "credit_note_requests", "discarded_at",
       "UPDATE credit_note_requests SET discarded_at=NULL"},
      {"approval|stock_adjustment|", "stock_adjustment_requests", "discarded_at",
       "UPDATE stock_adjustment_requests SET discarded_at=NULL"},
  };
  for (const PutBack& back : kPutBack) {
    if (!submission_key.starts_with(back.prefix)) continue;
    TAVORO_TRY(
        sql_execute(books.connection, std::string(back.update) + std::string(kWrittenByClaim),
                    {std::string(submission_key.substr(back.prefix.size())), std::string(claim_id),
                     std::string(back.table), std::string(back.column)}));
  }
  return {};
}

// What a claimed document derives from the rows whose claims did not lose.
core::Status apply_document_effect(BooksContext& books, std::string_view doc) {
  TAVORO_TRY(check_claim_doc_key(doc));
  if (doc.starts_with(kApproval) || doc.starts_with(kExit) || doc.starts_with(kPayroll)) {
    return relink_lost_payroll_reversal(books, doc);
  }
  if (doc.starts_with(kRequest)) return recost_request_items(books, doc.substr(kRequest.size()));
  if (doc.starts_with(kInvoice))
    return settle_invoice_void(books, doc, doc.substr(kInvoice.size()));
  if (doc.starts_with(kSupplierPayment)) {
    return unmatch_lost_supplier_payment(books, doc.substr(kSupplierPayment.size()));
  }
  return {};
}

core::Result<std::vector<std::string>> claimed_documents(BooksContext& books,
                                                         std::string_view claim_id) {
  return text_column(books, "SELECT doc AS v FROM claim_docs WHERE claim_id=? ORDER BY doc",
                     claim_id);
}

}  // namespace

core::Result<std::vector<std::string>> undo_claim(BooksContext& books, std::string_view claim_id) {
  const std::vector<std::string> entry_ids = TAVORO_TRY(text_column(
      books, "SELECT id AS v FROM entries WHERE claim_id=? AND source<>'conflict' ORDER BY seq",
      claim_id));
  std::vector<std::string> undone;
  std::optional<core::PostingContext> chart;
  for (const std::string& entry_id : entry_ids) {
    std::string reversal_id = core::stable_id("undo|" + entry_id);
    TAVORO_TRY(core::check_identifier(reversal_id));
    const SqlValue done = TAVORO_TRY(
        query_scalar(books.connection, "SELECT 1 FROM entries WHERE id=?", {reversal_id}));
    if (!std::holds_alternative<std::monostate>(done)) continue;
    const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
    if (!chart) {
      // No lock date: a loss is undone whatever has been locked since.
      chart.emplace();
      const std::vector<Account> accounts = TAVORO_TRY(list_accounts(books));
      for (const Account& account : accounts) {
        chart->accounts.push_back(
            core::PostingAccount{account.id, account.code, account.is_archived()});
      }
    }
    TAVORO_TRY(reverse_lost_entry(books, entry, std::move(reversal_id), claim_id, *chart));
    undone.push_back(entry_id);
  }

  const std::vector<std::string> invoices = TAVORO_TRY(text_column(
      books,
      "SELECT DISTINCT invoice_id AS v FROM (SELECT invoice_id,entry_id FROM credit_notes UNION "
      "ALL SELECT invoice_id,entry_id FROM invoice_payments) d JOIN entries e ON e.id=d.entry_id "
      "WHERE e.claim_id=? ORDER BY invoice_id",
      claim_id));
  for (const std::string& invoice_id : invoices)
    TAVORO_TRY(recompute_invoice_amounts(books, invoice_id));

  const std::vector<std::string> items = TAVORO_TRY(text_column(
      books,
      "SELECT DISTINCT m.item_id AS v FROM stock_moves m LEFT JOIN entries e ON e.id=m.entry_id "
      "WHERE e.claim_id=?1 OR m.claim_id=?1 ORDER BY m.item_id",
      claim_id));
  for (const std::string& item_id : items) TAVORO_TRY(recompute_item_cost(books, item_id));

  const std::vector<std::string> docs = TAVORO_TRY(claimed_documents(books, claim_id));
  for (const std::string& doc : docs) {
    // The leave the claim booked is given back by rows every device writes
    // alike; the request's status follows once the loss stands.
    if (doc.starts_with(kLeave)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      TAVORO_TRY(
          undo_leave_claim_rows(books, std::string_view(doc).substr(kLeave.size()), claim_id));
    }
    // Leave paid out under the claim is given back whether or not this device
    // held the exit that froze the same days elsewhere.
    if (doc.starts_with(kPayroll) && doc.ends_with(kLeavePay)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      const std::string_view employee_id = std::string_view(doc).substr(
          kPayroll.size(), doc.size() - kPayroll.size() - kLeavePay.size());
      TAVORO_TRY(undo_encashment_claim_rows(books, employee_id, claim_id));
    }
    // A run of nil the claim recorded, named by the claim as it posted no
    // entry to reverse, stops standing.
    if (doc.starts_with(kPayroll)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      TAVORO_TRY(undo_lost_nil_run(books, std::string_view(doc).substr(kPayroll.size()), claim_id));
    }
    // An exit gives back the leave and the employment the claim took.
    if (doc.starts_with(kExit)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      TAVORO_TRY(undo_lost_exit_claim(books, std::string_view(doc).substr(kExit.size()), claim_id));
    }
    if (doc.starts_with(kApproval)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      TAVORO_TRY(
          undo_lost_withdrawal(books, std::string_view(doc).substr(kApproval.size()), claim_id));
    }
    // A sale queued under the claim gives way to the one queued first.
    if (doc.starts_with(kEtimsSaleClaimPrefix)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      TAVORO_TRY(withdraw_lost_etims_sale(
          books, std::string_view(doc).substr(kEtimsSaleClaimPrefix.size()), claim_id));
    }
    // A supplier invoice's bill booked under the claim stops standing.
    if (doc.starts_with(kKraPurchase)) {
      TAVORO_TRY(check_claim_doc_key(doc));
      TAVORO_TRY(void_lost_kra_purchase_bill(
          books, std::string_view(doc).substr(kKraPurchase.size()), claim_id));
    }
    TAVORO_TRY(apply_document_effect(books, doc));
  }
  return undone;
}

core::Status settle_claim_loss(BooksContext& books, std::string_view claim_id) {
  // What waited aside for what the undo gave back (a step on a withdrawal
  // that lost, and the status that step decided) goes in first, so the
  // documents below take the state their standing decisions give.
  TAVORO_TRY(apply_held_changes(books, sync_apply_services()));
  const std::vector<std::string> items = TAVORO_TRY(text_column(
      books, "SELECT DISTINCT item_id AS v FROM stock_moves WHERE claim_id=? ORDER BY item_id",
      claim_id));
  for (const std::string& item_id : items) TAVORO_TRY(recompute_item_cost(books, item_id));
  // Now that the claim stands lost, what its documents derive leaves it out.
  const std::vector<std::string> docs = TAVORO_TRY(claimed_documents(books, claim_id));
  for (const std::string& doc : docs) {
    TAVORO_TRY(apply_document_effect(books, doc));
    // An exit follows its runs as they now stand, and its decisions.
    if (doc.starts_with(kExit)) {
      TAVORO_TRY(settle_lost_exit_claim(books, std::string_view(doc).substr(kExit.size())));
    }
    // A swap answered or decided under the claim takes the state its standing
    // decisions give, and shifts its lost approval moved go back.
    if (doc.starts_with(kShiftSwap)) {
      TAVORO_TRY(recompute_lost_swap_claim(books, std::string_view(doc).substr(kShiftSwap.size()),
                                           claim_id));
    }
    // An extension record's state is replayed without the claim's steps.
    if (doc.starts_with(kExtensionRecord)) {
      TAVORO_TRY(rebuild_xr_derived(books, std::string_view(doc).substr(kExtensionRecord.size())));
    }
    // A supplier invoice reads the answer that stands.
    if (doc.starts_with(kKraPurchase)) {
      TAVORO_TRY(settle_lost_kra_purchase_answer(
          books, std::string_view(doc).substr(kKraPurchase.size()), claim_id));
    }
    // So does an overtime claim whose decision was made under it.
    if (doc.starts_with(kOvertime)) {
      TAVORO_TRY(rederive_overtime_status(books, std::string_view(doc).substr(kOvertime.size())));
    }
  }
  return {};
}

const ClaimUndo& claim_undo() {
  static const ClaimUndo kUndo{undo_claim, settle_claim_loss};
  return kUndo;
}

}  // namespace tavoro::db
