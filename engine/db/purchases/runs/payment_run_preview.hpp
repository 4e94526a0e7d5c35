// What a payment run will pay, worked out from the books as they are now and
// written nowhere: the refusals that stop a draft, an edit or a submission, and
// per supplier the bills, gross, tax withheld, cash, the credit it already holds
// and its payment details, with the warnings a person should read before
// approving. Warnings never stop anything.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/purchases/runs/payment_run_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kChooseRunMoneyAccount =
    "Choose one cash, bank or mobile money account";
inline constexpr std::string_view kChooseRunSize = "Choose between 1 and 100 bills per run";
inline constexpr std::string_view kChooseEachBillOnce = "Choose each bill once";
inline constexpr std::string_view kChooseOpenBills =
    "Choose open bills and amounts up to their balances";
inline constexpr std::string_view kPaymentBeforeBill = "A payment cannot precede its bill";

// The preview of the input, or the first refusal: the money account, the
// number of lines, the note, the withholding of all the allocations, then bill
// by bill (each once, open, an amount up to its balance, not paid before its
// issue date). Reads only.
core::Result<PaymentRunPreview> build_payment_run_preview(BooksContext& books,
                                                          const PaymentRunInput& input);

}  // namespace tavoro::db
