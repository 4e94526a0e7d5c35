// The payment run as the engine keeps and answers it: the run's input (the
// bills it pays from one money account on one date), the preview of what each
// supplier will receive (frozen in the run as its snapshot at submission), and
// the run read back with its lines, files and a status derived from the
// supplier payments behind the lines, so undoing a payment moves the run to
// partially reversed or reversed without a write to the run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/purchases/details/supplier_payment_details.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPaymentRunNotFound = "Payment run not found";
inline constexpr std::string_view kOnlyDraftRunsEdited = "Only draft payment runs can be edited";
inline constexpr std::size_t kMostPaymentRunLines = 100;
inline constexpr std::size_t kMostPaymentRunNoteBytes = 4'096;

// ---- input ------------------------------------------------------------------------

struct PaymentRunInput {
  std::string money_account_id;
  std::string payment_date;  // YYYY-MM-DD
  std::vector<BillAllocation> lines;
  std::optional<std::string> branch_id;
  std::optional<std::string> note;
};

// The argument of createPaymentRun, updatePaymentRun and previewPaymentRun: the
// shared input check (an amount out of the Money range is INVALID_AMOUNT), then
// the record; any other failure is INVALID_INPUT with the fields sentence. The
// number of lines is the preview's to check.
core::Result<PaymentRunInput> parse_payment_run_input(const core::Json& argument);
// moneyAccountId, paymentDate, lines [{billId, amount}], branchId, note: every
// key, absent ones as null.
core::Json payment_run_input_json(const PaymentRunInput& input);

// ---- preview ----------------------------------------------------------------------

struct PaymentRunSupplier {
  std::string contact_id;
  std::string name;
  SupplierPaymentDetails details;
  std::vector<BillAllocation> allocations;  // in input order
  core::Amount gross = 0;
  core::Amount cash = 0;  // gross less withheld
  core::Amount withheld = 0;
  core::Amount available_credit = 0;  // of payments dated on or before the payment date
  core::Amount suggested_credit_offset = 0;
};

struct PaymentRunPreview {
  std::vector<PaymentRunSupplier> suppliers;  // ascending contact id (byte order)
  WithholdingPreview withholding;
  std::vector<std::string> warnings;
  bool budget_available = false;
};

// suppliers, withholding, warnings, budgetAvailable.
core::Json serialize_payment_run_preview(const PaymentRunPreview& preview);
// A stored snapshot read back; anything that does not read is STORAGE_ERROR.
core::Result<PaymentRunPreview> read_payment_run_preview(const core::Json& value);

// ---- the run ----------------------------------------------------------------------

// Stored states first; the last two are only ever derived on reading.
enum class PaymentRunStatus : std::uint8_t {
  Draft,
  PendingApproval,
  Approved,
  FileProduced,
  Paid,
  Cancelled,
  PartiallyReversed,
  Reversed,
};
inline constexpr std::array<std::string_view, 8> kPaymentRunStatusWords{
    "draft", "pending_approval", "approved",           "file_produced",
    "paid",  "cancelled",        "partially_reversed", "reversed"};

std::string_view payment_run_status_word(PaymentRunStatus status);
std::optional<PaymentRunStatus> parse_payment_run_status(std::string_view word);

enum class PaymentRunLineStatus : std::uint8_t { Pending, Paid, Failed, Reversed };
inline constexpr std::array<std::string_view, 4> kPaymentRunLineStatusWords{"pending", "paid",
                                                                            "failed", "reversed"};

std::string_view payment_run_line_status_word(PaymentRunLineStatus status);

struct PaymentRunLine {
  std::string id;
  std::string bill_id;
  core::Amount amount = 0;
  PaymentRunLineStatus status = PaymentRunLineStatus::Pending;  // as read
  std::optional<std::string> payment_id;
  std::optional<std::string> failure_note;  // only for a line stored failed
};

struct PaymentRunPaidSupplier {
  std::string contact_id;
  core::Amount cash = 0;
};

struct PaymentRun {
  core::Amount cash_paid = 0;
  std::vector<PaymentRunPaidSupplier> paid_suppliers;  // ascending contact id
  std::string id;
  PaymentRunStatus status = PaymentRunStatus::Draft;         // derived
  PaymentRunStatus stored_status = PaymentRunStatus::Draft;  // as in the row
  PaymentRunInput input;
  std::vector<PaymentRunLine> lines;  // in insertion order
  std::optional<PaymentRunPreview> preview;
  // The produced bulk files by layout id, each as stored.
  std::vector<core::Json> files;
  std::optional<std::string> note;
  // Columns the reply does not carry but the run's writers read.
  std::string requester_id;
  std::optional<std::string> confirmation_json;
};

// cashPaid, paidSuppliers, id, status, input, lines, preview, files, note.
core::Json serialize_payment_run(const PaymentRun& run);

// The run with its derived state; INVALID_INPUT kPaymentRunNotFound when there
// is none, STORAGE_ERROR for a stored document that does not read, INVALID_AMOUNT
// for a sum out of the Money range. Writes nothing.
core::Result<PaymentRun> get_payment_run(BooksContext& books, std::string_view id);

// Every run by creation time and then id, each read in full; the first failure
// fails the list.
core::Result<std::vector<PaymentRun>> load_payment_runs(BooksContext& books);

// The runs of these ids, in the same order, each found by its key.
core::Result<std::vector<PaymentRun>> load_payment_runs_of_ids(BooksContext& books,
                                                               std::span<const std::string> ids);

}  // namespace tavoro::db
