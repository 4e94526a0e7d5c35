// Drafting payment runs: finding the bills that fall due, creating a draft
// from its input and rewriting it while it is a draft, and reading runs back.
// Submission, bulk files, confirmation and cancellation build on these.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/runs/payment_run_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kNegativeMinimumAmount = "The minimum amount cannot be negative";

// The preview's refusals first (its figures thrown away), then one write: the
// run in draft with one pending line per allocation and its audit event.
core::Result<PaymentRun> create_payment_run(BooksContext& books, const PaymentRunInput& input);

// A run that reads draft gets the new input and new pending lines; any other
// run is refused with kOnlyDraftRunsEdited.
core::Result<PaymentRun> update_payment_run(BooksContext& books, std::string_view run_id,
                                            const PaymentRunInput& input);

// Inside the caller's write: one pending line per allocation, in the order
// given, each with a new id.
core::Status insert_payment_run_lines(BooksContext& books, std::string_view run_id,
                                      std::span<const BillAllocation> allocations);

// paymentRunDueBills, previewPaymentRun, createPaymentRun, updatePaymentRun,
// getPaymentRun, listPaymentRuns.
BindingTable payment_run_bindings();

}  // namespace tavoro::db
