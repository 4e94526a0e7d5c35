// Submitting a draft payment run and producing its bulk files. Submission works
// the preview out once more and freezes it in the run as the approved payment
// instructions; every file is built from that frozen copy alone and kept with
// the run, one per layout, unchanged for ever.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/runs/bank_file.hpp"
#include "db/purchases/runs/payment_run_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPaymentRunApprovalKind = "payment_run";

// A run that reads draft is previewed again (its refusals stop the submission,
// nothing written), then in one write: the claim, the snapshot, the approval
// (approved at once when no policy holds the run) and the audit event. A run in
// any other state comes back as it stands.
core::Result<PaymentRun> submit_payment_run(BooksContext& books, std::string_view run_id);

// The write body of a submission: `preview` becomes the snapshot.
core::Status store_payment_run_submission(BooksContext& books, const PaymentRun& run,
                                          const PaymentRunPreview& preview);

// The stored file of the layout when the run has one; else, for an approved
// run or one with files, the file built from the snapshot and stored with the
// run in one write.
core::Result<BulkFile> produce_payment_run_file(BooksContext& books, std::string_view run_id,
                                                std::string_view layout_id);

// The write body of a file: its row, the run's status and the audit event.
core::Status store_payment_run_file(BooksContext& books, std::string_view run_id,
                                    const BulkFile& file);

// submitPaymentRun, producePaymentRunFile, paymentRunBankLayouts.
BindingTable payment_run_submission_bindings();

}  // namespace tavoro::db
