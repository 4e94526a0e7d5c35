// Voiding an invoice. An issued invoice is never edited: voiding takes it back
// on a date, reversing its sale and cost-of-sales entries, returning what it
// took from stock, and marking it void with a reason. An invoice KRA holds, one
// partly credited or one with a standing payment stays; a draft is voided with
// nothing to reverse.
#pragma once

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kGiveInvoiceVoidReason = "Give a reason for voiding the invoice";
inline constexpr std::string_view kInvoiceAlreadyVoid = "This invoice is already void";
inline constexpr std::string_view kInvoiceOnEtims =
    "This invoice is on eTIMS, so it cannot be cancelled or edited. Issue a credit note instead";
inline constexpr std::string_view kInvoicePartlyCredited =
    "Part of this invoice is credited. Credit the rest with a credit note instead";
inline constexpr std::string_view kInvoiceHasPayments =
    "This invoice has payments. Undo the payments before voiding it";
inline constexpr std::string_view kVoidBeforeIssue =
    "The void date cannot be before the issue date";

// Checks the invoice and voids it in one write (nested inside the caller's),
// answering it read again. The void date defaults to the issue date; a draft
// takes any date. The reason is stored trimmed.
core::Result<Invoice> void_invoice(BooksContext& books, std::string_view invoice_id,
                                   std::string_view reason,
                                   std::optional<std::string_view> void_date);

// voidInvoice.
BindingTable void_invoice_bindings();

}  // namespace tavoro::db
