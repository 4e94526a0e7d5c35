// Undoing a customer's payment: its entry is reversed on a date, the payment
// marked undone, and the invoice's paid amount and status worked out again from
// the payments still standing. Bank statement lines matched to the payment are
// released. A payment whose excess the customer has already spent as credit
// stays until that use is undone.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPaymentNotFound = "Payment not found";
inline constexpr std::string_view kPaymentAlreadyUndone = "This payment has already been undone";
inline constexpr std::string_view kUndoBeforePayment = "The undo date cannot precede the payment";
inline constexpr std::string_view kPaymentCreditUsed =
    "Part of this payment is credit the customer has already used. Undo that first";

// Checks the payment and undoes it in one write (nested inside the caller's);
// answers its invoice read again.
core::Result<Invoice> undo_invoice_payment(BooksContext& books, std::string_view payment_id,
                                           std::string_view undo_date);

// undoInvoicePayment.
BindingTable undo_invoice_payment_bindings();

}  // namespace tavoro::db
