// The sync claim of a write: which documents the write moves, with the version
// each started from, so that devices that changed one document offline can be
// ruled. The claim gathers in the books context while the write runs and is
// recorded when the outermost write ends. Also the refresh of documents whose
// stored status derives from claimed rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

inline constexpr std::string_view kLockDocument = "lock";

// Document kinds by the number callers pass; kind 27 is the period lock, whose
// key is "lock" alone. Kind 28, a fiscal document of the eTIMS queue, and kind
// 29, a supplier invoice KRA listed (keyed by its KRA id), are named only by the
// engine's own writes.
enum class ClaimKind : std::uint8_t {
  Leave = 0,
  Overtime = 1,
  Exit = 2,
  ShiftSwap = 3,
  Approval = 4,
  Request = 5,
  Asset = 6,
  Depreciation = 7,
  Entry = 8,
  Bill = 9,
  BillPayment = 10,
  SupplierCredit = 11,
  PurchaseOrder = 12,
  Receipt = 13,
  PaymentRun = 14,
  Withholding = 15,
  Invoice = 16,
  Payment = 17,
  Payroll = 18,
  PayrollPay = 19,
  StatementLine = 20,
  Recon = 21,
  Item = 22,
  StockTransfer = 23,
  LocationDoc = 24,
  ExtensionRecord = 25,
  ExtensionNote = 26,
  Lock = 27,
  EtimsDoc = 28,
  EtimsPurchase = 29,
};

// "lock", or a kind word of kinds 0 to 26, 28 or 29, ":" and a non-empty id, at most 300
// characters and no control character; else INVALID_INPUT "Invalid sync document".
core::Status check_claim_doc_key(std::string_view key);

// The key of a document: the id checked as an identifier, then the key checked.
core::Result<std::string> claim_doc_by_kind(ClaimKind kind, std::string_view id);

// The id of the open write's claim: the adopted claim while a lost claim is
// undone; else the open claim, opened with action "post" when there is none.
// Outside a write: "Invalid sync claim".
core::Result<std::string> current_write_claim(BooksContext& ctx);

// The open claim's id, or none outside a claimed write (the adopted one counts).
std::optional<std::string> current_claim_id(const BooksContext& ctx);

// The most documents one claim holds: what one change set can carry beside
// its changes to the other devices, far beyond what any write decides.
inline constexpr std::size_t kMaxClaimDocuments = 16'384;

// Adds the document with its base unless the claim holds it already; nothing
// while a claim is adopted. No open claim, or more than kMaxClaimDocuments:
// "Invalid sync claim".
core::Status add_claim_doc(BooksContext& ctx, std::string_view key);

// Sets the effect of the open claim opened with `action`, for a write that knows
// what it decided only once it ran; nothing while a claim is adopted or when
// the open claim is another write's. No open claim: "Invalid sync claim".
core::Status restate_claim_effect(BooksContext& ctx, std::string_view action,
                                  const core::Json& effect);

// Sorts and de-duplicates the keys, opens the claim with the action and effect
// when none is open, and adds each key. The action is 1 to 64 characters of a-z,
// "." and "_".
core::Status claim_documents(BooksContext& ctx, std::vector<std::string> keys,
                             std::string_view action, const core::Json& effect);

// The key of an employee's pay for the calendar month of `date`
// ("payroll:<employee>@YYYY-MM"), and of the leave paid out to the employee
// ("payroll:<employee>@leave"). Every write that pays or recovers for days of
// an employee claims their months, and every write that pays out leave or
// freezes it for a final pay claims the leave: two devices deciding the same
// days or the same leave apart then meet as a conflict whichever documents
// each held. A month rather than a day, so a run claims one key a person.
core::Result<std::string> pay_month_claim_key(std::string_view employee_id, std::string_view date);
core::Result<std::string> leave_pay_claim_key(std::string_view employee_id);

// Adds the months from `first` to `last` of the employee's pay to the open
// claim (none when last is before first); as add_claim_doc otherwise.
core::Status claim_pay_days(BooksContext& ctx, std::string_view employee_id, std::string_view first,
                            std::string_view last);

// Lowers the open claim's earliest date to `date` when it has none or it is
// later. No open or adopted claim: "Invalid sync claim".
core::Status set_sync_claim_doc(BooksContext& ctx, std::string_view date);

// The version a document's change starts from: this device's newest pending
// claim holding it, else the head the sync server confirmed, else "".
core::Result<std::string> pending_claim_of_document(BooksContext& ctx, std::string_view key);

// The opaque key under which the confirmed head of a document is kept, so the
// table never names documents: HMAC-SHA256 over the document key with a key
// derived from the book's sync key.
std::string sync_head_key(std::string_view sync_key, std::string_view document_key);

// Re-derives the status of each claimed leave request from its ledger rows, in
// which the undo rows of lost claims cancel what those claims booked; other
// kinds are left as they are (a shift swap is worked out again from its
// decision rows once a claim of it stands lost, in device sync's undo).
core::Status refresh_claimed_documents(BooksContext& ctx, std::span<const std::string> docs);

}  // namespace tavoro::db
