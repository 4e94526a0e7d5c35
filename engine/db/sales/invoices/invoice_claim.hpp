// The sync claim of a write that moves an issued invoice's standing (a payment,
// credit used on it, a void): two such moves made on devices apart cannot both
// stand, so each claims the invoice and the space takes the first.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kInvoicePayAction = "invoice.pay";

// Adds the invoice to the open write's claim under `action` (the claim's first
// action stays when it already has one).
core::Status claim_invoice(BooksContext& books, std::string_view invoice_id,
                           std::string_view action);

}  // namespace tavoro::db
