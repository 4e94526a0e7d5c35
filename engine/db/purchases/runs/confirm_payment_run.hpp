// The end of a payment run: confirming what the bank paid, which records one
// supplier payment per supplier exactly as approved and marks the lines the bank
// refused, or cancelling the run at any stage, which undoes the payments of a
// paid run. Each is one write, so a run is never half paid or half cancelled.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/runs/payment_run_record.hpp"
#include "pack-ke/payment_run_inputs.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostConfirmationReferenceBytes = 256;
inline constexpr std::string_view kSettlementChangedAfterApproval =
    "Bill settlement changed after approval. Cancel this run and create another";

// Checks the confirmation against the run (a paid run answers an identical
// replay as it stands and refuses any other), then in one write records the
// payments of the bills that went through, marks the failed lines and the run
// paid.
core::Result<PaymentRun> confirm_payment_run(BooksContext& books,
                                             const pack_ke::ConfirmPaymentRun& confirm);

// `date` is where the run's payments are undone; it is checked as a date before
// anything else is. A cancelled run comes back as it stands.
core::Result<PaymentRun> cancel_payment_run(BooksContext& books, std::string_view run_id,
                                            std::string_view date, std::string_view note);

// confirmPaymentRun, cancelPaymentRun.
BindingTable payment_run_confirmation_bindings();

}  // namespace tavoro::db
